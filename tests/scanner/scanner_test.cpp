/*
 * Runs whole acquisitions through Scanner and RunAcquisition against SANE's test backend in a real
 * helper process, and checks the pages, files, messages and call counts that come out. The fixture
 * writes the configuration, numbers the pages and keeps the images its save hook receives.
 * Configure has to come before the helper opens its session, since that is when the settings are
 * read. Tests that fill in their own ScanRunHooks leave the save hook out, so the run's own writer
 * does the work. Failures are brought about through beforeStart, failSaveAt, the file fault hook
 * or an emptied configuration.
 */
#include "scanner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <memory>

#include "imagefiles.h"
#include "sanetestconfig.h"
#include "scanrun.h"

namespace {

const QString kFeeder = QStringLiteral("Automatic Document Feeder");

// Runs acquisitions against the test backend, keeping every page that would be written.
class ScannerRun : public ::testing::Test {
  protected:
    void Configure(const QByteArray& options = {}) {
        config = std::make_unique<SaneTestConfig>(options);
    }

    // Nothing is reset here: a second run in the same test goes on numbering and appending where
    // the first stopped.
    ScanRunResult Run(Scanner& scanner) {
        ScanRunHooks hooks;
        hooks.nextFileName = [this] {
            // The number is used up when the name is asked for, so a page whose save then fails
            // has still taken one.
            return out.filePath(QStringLiteral("page%1.bmp").arg(named++));
        };
        hooks.save = [this](const QImage& bitmap, const QString& path) {
            // The images kept so far give the zero-based index of this page: with failSaveAt 2 two
            // pages pass and the third fails. The initial -1 matches no size, so nothing fails.
            if (failSaveAt == static_cast<int>(images.size())) return false;
            images.push_back(bitmap);
            return bool(SaveImageFile(bitmap, path));
        };
        hooks.pageWritten = [this](const QString& path, const QImage&) {
            written << QFileInfo(path).fileName();
        };
        return RunAcquisition(scanner, hooks);
    }

    // One page with the given test.conf lines, as the run hands it to be written.
    QImage ScanOnce(const QByteArray& options, const ScanChoice& choice = {}) {
        // Each call makes a new api after writing the options, so a new helper reads them; a
        // session already open would keep its old settings.
        Configure(options);
        ObservedSaneApi api;
        Scanner scanner(api);
        scanner.SetChoice(choice);
        images.clear();
        const ScanRunResult result = Run(scanner);
        // A fatal assertion cannot be used in a function that returns a value, so a run without a
        // page is reported here and yields a null image.
        EXPECT_EQ(result.pages, 1) << result.error.toStdString();
        return images.empty() ? QImage() : images.front();
    }

    std::unique_ptr<SaneTestConfig> config;
    QTemporaryDir out;
    int named = 0;
    int failSaveAt = -1;
    std::vector<QImage> images;
    QStringList written;
};

// The colour must be opaque, as qRgb makes it, because pixel() gives the pixels of an RGB32 image
// with full alpha.
bool AllPixels(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour) return false;
    // A null image has no pixel to differ, so without this a missing page would pass as any
    // colour.
    return !image.isNull();
}

}  // namespace

TEST_F(ScannerRun, FlatbedGivesOnePageAndClosesTheDevice) {
    Configure();
    ObservedSaneApi api;
    Scanner scanner(api);
    const ScanRunResult result = Run(scanner);
    EXPECT_EQ(result.pages, 1);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(written, QStringList{"page0.bmp"});
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].format(), QImage::Format_RGB32);
    // 40 x 30 mm at 50 dpi.
    EXPECT_NEAR(images[0].width(), 79, 1);
    // 30 mm is 30 / 25.4 * 50 = 59.06 lines and 40 mm is 78.74 pixels, so the tolerance of one
    // accepts rounding either way.
    EXPECT_NEAR(images[0].height(), 59, 1);
    EXPECT_TRUE(AllPixels(images[0], qRgb(0, 0, 0)));
    QFile bmp(out.filePath("page0.bmp"));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    // The bit count of a BMP stands 14 bytes into the info header, which follows a file header of
    // 14 bytes: offset 28, low byte first. The file has 24 bits although the image in memory uses
    // 32.
    EXPECT_EQ(uchar(bmp.readAll().at(28)), 24) << "bits per pixel of the file";
    // A flatbed never reports an empty feeder, so a single start shows that the run itself stops
    // after one page.
    EXPECT_EQ(api.starts, 1);
    EXPECT_EQ(api.opens, 1);
    EXPECT_EQ(api.closes, 1);
}

TEST_F(ScannerRun, FeederGivesTenPagesUntilItIsEmpty) {
    Configure();
    ObservedSaneApi api;
    Scanner scanner(api);
    // The choice is device, source, mode and resolution in dpi; the last two are left unset here.
    scanner.SetChoice({"test:0", kFeeder, {}, 0});
    int progressCalls = 0;
    QList<int> pagesSeen;
    scanner.SetProgress([&](int page, qint64 bytes) {
        ++progressCalls;
        // Progress can come several times for one page, so a number is noted only when it changes.
        // A return to an earlier page would be noted again and spoil the expected list.
        if (pagesSeen.isEmpty() || pagesSeen.last() != page) pagesSeen << page;
        EXPECT_GT(bytes, 0);
    });
    const ScanRunResult result = Run(scanner);
    // The test backend's feeder runs out after ten pages. That ends the run normally, so no error
    // is expected, unlike a feeder empty from the start.
    EXPECT_EQ(result.pages, 10);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(written.size(), 10);
    EXPECT_EQ(written.last(), "page9.bmp");
    EXPECT_EQ(pagesSeen, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_GE(progressCalls, 10);
    EXPECT_EQ(api.closes, 1);
}

TEST_F(ScannerRun, EveryFrameFormatGivesTheSamePicture) {
    // The same test picture sent in different frame formats must come out the same.
    struct Pair {
        const char* name;
        QByteArray options;
        QByteArray reference;
    };
    // The lines are added to the defaults, so a reference without a depth is sent at 8 bits and
    // one without a mode is gray. Within a pair the picture is the same and only the way its
    // samples are sent differs.
    const Pair pairs[] = {
        {"line art", "test-picture Grid\ndepth 1", "test-picture Grid\ndepth 8"},
        {"16-bit gray", "test-picture Grid\ndepth 16", "test-picture Grid\ndepth 8"},
        {"16-bit colour", "mode Color\ntest-picture Grid\ndepth 16",
         "mode Color\ntest-picture Grid"},
        {"three-pass", "mode Color\nthree-pass true\ntest-picture \"Color pattern\"",
         "mode Color\ntest-picture \"Color pattern\""},
        {"three-pass BGR", "mode Color\nthree-pass true\nthree-pass-order BGR\ntest-picture Grid",
         "mode Color\ntest-picture Grid"},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        const QImage image = ScanOnce(pair.options);
        const QImage reference = ScanOnce(pair.reference);
        // Two null images compare equal, so without this a pair whose scans both failed would
        // pass.
        ASSERT_FALSE(reference.isNull());
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_TRUE(image == reference);
    }
    EXPECT_TRUE(AllPixels(ScanOnce("test-picture \"Solid white\""), qRgb(255, 255, 255)));
    // In gray at one bit a set bit is black, the reverse of the deeper formats; a lost inversion
    // would turn this page solid black.
    EXPECT_TRUE(AllPixels(ScanOnce("test-picture \"Solid white\"\ndepth 1"), qRgb(255, 255, 255)));
    // Colour at one bit per sample: a set bit is the channel at full intensity.
    EXPECT_TRUE(AllPixels(ScanOnce("mode Color\ndepth 1\ntest-picture \"Solid white\""),
                          qRgb(255, 255, 255)));
    // White alone would also pass if every sample came out at full intensity, so black is checked
    // as well.
    EXPECT_TRUE(
        AllPixels(ScanOnce("mode Color\ndepth 1\ntest-picture \"Solid black\""), qRgb(0, 0, 0)));
    // A colour pattern has colour in it, a grid has gray only.
    const QImage colour = ScanOnce("mode Color\ntest-picture \"Color pattern\"");
    // Makes sure the colour pattern used above can tell channels apart: gray pixels have equal red
    // and blue, and one pixel in the middle row where they differ is enough.
    bool coloured = false;
    for (int x = 0; x < colour.width(); ++x)
        coloured |= qRed(colour.pixel(x, colour.height() / 2)) !=
                    qBlue(colour.pixel(x, colour.height() / 2));
    EXPECT_TRUE(coloured);
}

TEST_F(ScannerRun, HandScannerPageTakesTheHeightItSends) {
    const QImage image = ScanOnce("hand-scanner true\ntest-picture Grid");
    // A hand scanner announces no height, so the rows can only come from the data. The exact
    // number is left to the backend.
    EXPECT_GT(image.height(), 1);
    EXPECT_GT(image.width(), 1);
}

// A cancel in the middle of a page also ends the helper whose backend was stopped there.
TEST_F(ScannerRun, CancelKeepsTheWrittenPagesAndEndsCleanly) {
    // A page is about 79 x 59 = 4661 bytes of gray, so reads of at most 500 bytes split it into
    // some ten pieces and the cancel can fall in the middle.
    Configure("read-limit true\nread-limit-size 500");
    ObservedSaneApi api;
    Scanner scanner(api);
    scanner.SetChoice({"test:0", kFeeder, {}, 0});
    qint64 helper = 0;
    scanner.SetProgress([&](int page, qint64 bytes) {
        // Progress may be reported again before the run stops; the check keeps the first pid from
        // being overwritten.
        if (page == 3 && bytes > 1000 && !scanner.CancelRequested()) {
            // The pid has to be taken before the cancel, because HelperPid() is 0 once the helper
            // has ended.
            helper = api.HelperPid();
            scanner.Cancel();
        }
    });
    const ScanRunResult result = Run(scanner);
    ASSERT_GT(helper, 0);
    EXPECT_EQ(api.HelperPid(), 0);
    // Signal 0 sends nothing and only asks whether the process exists. A child that ended but was
    // not waited for still counts as existing, so the failure shows it was reaped too.
    EXPECT_NE(::kill(pid_t(helper), 0), 0) << "the helper is gone, not a zombie";
    // The third page was cut short, so it is neither counted nor written.
    EXPECT_EQ(result.pages, 2);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(written, (QStringList{"page0.bmp", "page1.bmp"}));
    EXPECT_GE(api.cancels, 1);
    EXPECT_EQ(api.closes, api.opens);
    EXPECT_FALSE(scanner.Busy());

    // The next run starts afresh.
    scanner.SetProgress({});
    // The earlier helper is gone, so this run needs a new one and has to open the device again;
    // the cancel request must not carry over to it.
    const ScanRunResult again = Run(scanner);
    EXPECT_GE(again.pages, 1);
    EXPECT_FALSE(again.cancelled);
    EXPECT_TRUE(again.error.isEmpty()) << again.error.toStdString();
}

TEST_F(ScannerRun, BackendErrorEndsTheRunAndKeepsEarlierPages) {
    struct Case {
        const char* status;
        int failingStart;
        int pages;
        const char* text;
    };
    // The failure is set just before the given start, so the pages before it are complete: failing
    // at start 4 leaves 3 pages, at start 1 none.
    const Case cases[] = {
        {"SANE_STATUS_JAMMED", 4, 3, "Замятие бумаги в устройстве подачи"},
        {"SANE_STATUS_COVER_OPEN", 2, 1, "Открыта крышка сканера"},
        {"SANE_STATUS_IO_ERROR", 6, 5, "Ошибка обмена данными со сканером"},
        // A feeder empty from the start is an error, unlike one that runs empty after pages.
        {"SANE_STATUS_NO_DOCS", 1, 0, "В устройстве подачи нет документов"},
        {"SANE_STATUS_DEVICE_BUSY", 1, 0, "Сканер занят"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Configure();
        // The fixture outlives the single case, so the list and the numbering start again for
        // each; otherwise the second case would not begin at page0.
        written.clear();
        named = 0;
        ObservedSaneApi api;
        Scanner scanner(api);
        scanner.SetChoice({"test:0", kFeeder, {}, 0});
        api.beforeStart = [&](SANE_Handle handle, int start) {
            if (start == c.failingStart) {
                EXPECT_TRUE(api.SetOption(handle, "read-return-value", c.status));
            }
        };
        const ScanRunResult result = Run(scanner);
        EXPECT_EQ(result.pages, c.pages);
        EXPECT_EQ(written.size(), c.pages);
        EXPECT_EQ(result.error,
                  QStringLiteral("Сканирование остановлено: ") + QString::fromUtf8(c.text));
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(api.closes, api.opens);
        for (int i = 0; i < c.pages; ++i)
            EXPECT_TRUE(QFileInfo::exists(out.filePath(QStringLiteral("page%1.bmp").arg(i))));
    }
}

TEST_F(ScannerRun, PageThatCannotBeWrittenEndsTheRun) {
    Configure();
    ObservedSaneApi api;
    Scanner scanner(api);
    scanner.SetChoice({"test:0", kFeeder, {}, 0});
    // Start 3 reads the page that fails and start 4 the one dropped after it, which gives the two
    // pages, three names and four starts expected below.
    failSaveAt = 2;
    const ScanRunResult result = Run(scanner);
    EXPECT_EQ(result.pages, 2);
    EXPECT_EQ(written, (QStringList{"page0.bmp", "page1.bmp"}));
    // The save hook returns only success or failure, so the message names the file but has no line
    // with a reason.
    EXPECT_EQ(result.error, QStringLiteral("Не удалось записать файл:\n") +
                                QDir::toNativeSeparators(out.filePath("page2.bmp")));
    // The page after the one that failed was being read while it was written: it is dropped, and
    // none is asked for after it.
    EXPECT_EQ(api.starts, 4);
    EXPECT_EQ(named, 3) << "the dropped page gets no name";
    EXPECT_FALSE(QFileInfo::exists(out.filePath("page2.bmp")));
    EXPECT_EQ(api.closes, 1);
}

// Without a save hook the run's own writer writes each page while the next is read: every file
// holds its own page, and the page listed with a name is the one in that file.
TEST_F(ScannerRun, EachFileHoldsItsPageWrittenWhileTheNextWasRead) {
    Configure("mode Color");
    ObservedSaneApi api;
    Scanner scanner(api);
    scanner.SetChoice({"test:0", kFeeder, {}, 0});
    const char* pictures[] = {"Grid", "Color pattern", "Solid black"};
    api.beforeStart = [&](SANE_Handle handle, int start) {
        // Starts 1, 2, 3 and 4 take pictures 0, 1, 2 and 0 again, so page i must look like page i
        // % 3.
        EXPECT_TRUE(api.SetOption(handle, "test-picture", pictures[(start - 1) % 3]));
    };
    std::vector<std::pair<QString, QImage>> listed;
    ScanRunHooks hooks;
    hooks.nextFileName = [&] { return out.filePath(QStringLiteral("page%1.bmp").arg(named++)); };
    hooks.pageWritten = [&](const QString& path, const QImage& page) {
        // The copy shares its pixels with the page handed over, so if a later page were read into
        // the same memory, this one would no longer match its file.
        listed.emplace_back(path, page);
    };
    const ScanRunResult result = RunAcquisition(scanner, hooks);
    EXPECT_EQ(result.pages, 10);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    ASSERT_EQ(listed.size(), 10u);
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listed[i].first, out.filePath(QStringLiteral("page%1.bmp").arg(i)));
        // A bitmap keeps every pixel exactly, so the file read back can be compared for equality.
        EXPECT_TRUE(LoadImageFile(listed[i].first) == listed[i].second);
        EXPECT_TRUE(listed[i].second == listed[i % 3].second);
    }
    // If the picture option had no effect, all pages would be alike and the comparison with i % 3
    // would prove nothing.
    EXPECT_FALSE(listed[0].second == listed[1].second);
    EXPECT_FALSE(listed[1].second == listed[2].second);
}

// A page whose file cannot be written (the disk full as it is renamed into place) ends the run,
// naming the file and why; the pages before stay, and nothing is left of the failed one.
TEST_F(ScannerRun, PageThatTheWriterCannotWriteEndsTheRunWithTheReason) {
    Configure();
    ObservedSaneApi api;
    Scanner scanner(api);
    scanner.SetChoice({"test:0", kFeeder, {}, 0});
    const QString failing = out.filePath("page2.jpg");
    // The hook returns the error a file step is to fail with, or 0 to let it go ahead. Only the
    // rename of the third page fails, after its data has been written.
    SetFileFaultHook([&](FileStep step, const QString& path) {
        return step == FileStep::Rename && path == failing ? ENOSPC : 0;
    });
    QStringList listed;
    ScanRunHooks hooks;
    hooks.nextFileName = [&] { return out.filePath(QStringLiteral("page%1.jpg").arg(named++)); };
    hooks.pageWritten = [&](const QString& path, const QImage&) { listed << path; };
    const ScanRunResult result = RunAcquisition(scanner, hooks);
    // The hook is not tied to this test and refers to its local `failing`, so it is removed before
    // the test can end.
    SetFileFaultHook({});
    EXPECT_EQ(result.pages, 2);
    EXPECT_EQ(listed, (QStringList{out.filePath("page0.jpg"), out.filePath("page1.jpg")}));
    // Here the run's own writer knows the cause, so a third line gives the text of the system
    // error.
    EXPECT_EQ(result.error, QStringLiteral("Не удалось записать файл:\n") +
                                QDir::toNativeSeparators(failing) + '\n' + FileErrorText(ENOSPC));
    EXPECT_FALSE(result.cancelled);
    // The whole folder is listed, sorted by name, so a page3.jpg from the page read meanwhile
    // would show up as well.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), (QStringList{"page0.jpg", "page1.jpg"}));
    EXPECT_EQ(api.closes, 1);
    EXPECT_FALSE(scanner.Busy());
}

TEST_F(ScannerRun, SessionOpensAtFirstUseOnceForManyRuns) {
    Configure();
    auto api = std::make_unique<ObservedSaneApi>();
    {
        // The inner scope ends the scanner before the api it was built on.
        Scanner scanner(*api);
        EXPECT_EQ(api->inits, 0) << "nothing is discovered before it is needed";
        EXPECT_EQ(Run(scanner).pages, 1);
        EXPECT_EQ(Run(scanner).pages, 1);
        EXPECT_EQ(scanner.Devices().size(), 2u);
        EXPECT_EQ(api->inits, 1);
    }
}

TEST_F(ScannerRun, DevicesAndTheirOptionsAndTheChoiceApplied) {
    Configure();
    ObservedSaneApi api;
    Scanner scanner(api);
    const std::vector<ScanDevice> devices = scanner.Devices();
    // The defaults set number_of_devices to 2, which gives test:0 and test:1 and makes test:9
    // below an unknown name.
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "test:0");
    EXPECT_EQ(devices[0].vendor, "Noname");
    EXPECT_EQ(devices[0].model, "frontend-tester");

    ScanDeviceOptions options;
    ASSERT_TRUE(scanner.QueryOptions("test:1", options));
    EXPECT_EQ(options.sources, (QStringList{"Flatbed", kFeeder}));
    // The current source, mode and resolution are reported next to the lists; Gray and 50 dpi come
    // from the defaults written by Configure.
    EXPECT_EQ(options.source, "Flatbed");
    EXPECT_EQ(options.modes, (QStringList{"Gray", "Color"}));
    EXPECT_EQ(options.mode, "Gray");
    EXPECT_EQ(options.resolutionDpi, 50);
    EXPECT_NE(std::find(options.resolutionsDpi.begin(), options.resolutionsDpi.end(), 300),
              options.resolutionsDpi.end());
    EXPECT_EQ(api.opens, api.closes) << "the device is not kept open for the question";

    ScanDeviceOptions none;
    ScanStatus status;
    EXPECT_FALSE(scanner.QueryOptions("test:9", none, &status));
    EXPECT_EQ(status.kind, ScanStatus::Failed);

    // ScanOnce uses an api and a helper of its own, apart from the ones above.
    const QImage at50 = ScanOnce({});
    const QImage at100 = ScanOnce({}, {"test:1", "Flatbed", "Color", 100});
    // 40 mm is 78.74 pixels at 50 dpi and 157.48 at 100. Each is rounded by itself, so the larger
    // may be one off the double.
    EXPECT_NEAR(at100.width(), 2 * at50.width(), 1);
    EXPECT_NEAR(at100.height(), 2 * at50.height(), 1);
}

TEST_F(ScannerRun, NoScannerEndsTheRunWithAMessage) {
    Configure();
    // An empty dll.conf names no backend, so SANE starts but finds no device. It is emptied after
    // Configure, which writes it, and before the run, whose helper reads it.
    QFile dll(SaneTestConfig::Path() + "/dll.conf");
    ASSERT_TRUE(dll.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dll.close();
    ObservedSaneApi api;
    Scanner scanner(api);
    const ScanRunResult result = Run(scanner);
    EXPECT_EQ(result.pages, 0);
    EXPECT_EQ(result.error, QStringLiteral("Сканирование остановлено: Сканер не найден"));
    EXPECT_EQ(api.opens, 0);

    // A remembered scanner that has gone away.
    scanner.SetChoice({"test:7", {}, {}, 0});
    // The configuration is still empty, so test:7 cannot be opened. With a scanner chosen, the
    // message names it and adds the SANE status in brackets instead of saying that none was found.
    const ScanRunResult gone = Run(scanner);
    EXPECT_EQ(gone.pages, 0);
    EXPECT_EQ(gone.error,
              QStringLiteral("Сканирование остановлено: Не удалось открыть сканер test:7 "
                             "(Недопустимые параметры сканирования)"));
}

#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstring>

#include "helpersaneapi.h"
#include "sanetestconfig.h"
#include "scanprotocol.h"

namespace {

// A helper that is not hardness-scan: a script that misbehaves on the pipe.
QString WriteHelper(const QTemporaryDir& dir, const QByteArray& script) {
    const QString path = dir.filePath("fake-helper");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write("#!/bin/sh\n" + script + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

}  // namespace

// Whatever the helper does wrong, the call fails with a reason and no helper is left running.
TEST(HelperLink, BrokenHelperEndsTheCallWithItsReason) {
    struct Case {
        const char* name;
        QByteArray script;  // empty: no helper there at all
        const char* text;
    };
    const Case cases[] = {
        {"missing", {}, "Не удалось запустить программу сканирования:\n"},
        {"exits at once", "exit 3",
         "Сканер недоступен: программа сканирования hardness-scan завершилась"},
        {"silent", "exec sleep 30",
         "Сканер не отвечает 0.2 с: программа сканирования hardness-scan остановлена"},
        // A reply whose body claims 4 GB, one of a type never sent, and one too short for its
        // status.
        {"huge length", "printf '\\100\\000\\000\\000\\377\\377\\377\\377'; exec sleep 30",
         "Сканер недоступен: программа сканирования hardness-scan передала неверные данные"},
        {"unknown reply", "printf '\\143\\000\\000\\000\\000\\000\\000\\000'; exec sleep 30",
         "Сканер недоступен: программа сканирования hardness-scan передала неверные данные"},
        {"short body", "printf '\\100\\000\\000\\000\\002\\000\\000\\000\\000\\000'; exec sleep 30",
         "Сканер недоступен: программа сканирования hardness-scan передала неверные данные"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path =
            c.script.isEmpty() ? dir.filePath("hardness-scan") : WriteHelper(dir, c.script);
        HelperSaneApi api(path);
        api.SetSilenceLimitMs(200);
        EXPECT_NE(api.Init(), SANE_STATUS_GOOD);
        QString expected = QString::fromUtf8(c.text);
        if (c.script.isEmpty()) expected += path;
        EXPECT_EQ(QString::fromStdString(api.LinkFailure()), expected);
        EXPECT_EQ(api.HelperPid(), 0);
        const SANE_Device** devices = nullptr;
        EXPECT_NE(api.GetDevices(&devices), SANE_STATUS_GOOD) << "each call tries a new helper";
    }
}

// An option descriptor crosses the pipe whole, and a body cut anywhere is refused.
TEST(HelperLink, DescriptorCrossesThePipeAndACutBodyIsRefused) {
    const SANE_String_Const sources[] = {"Flatbed", "Automatic Document Feeder", nullptr};
    SANE_Option_Descriptor d{};
    d.name = "source";
    d.title = "Scan source";
    d.desc = nullptr;
    d.type = SANE_TYPE_STRING;
    d.unit = SANE_UNIT_NONE;
    d.size = 32;
    d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    d.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    d.constraint.string_list = sources;
    const SANE_Word dpis[] = {3, 75, 150, 300};
    SANE_Option_Descriptor words = d;
    words.type = SANE_TYPE_INT;
    words.size = sizeof(SANE_Word);
    words.constraint_type = SANE_CONSTRAINT_WORD_LIST;
    words.constraint.word_list = dpis;

    for (const SANE_Option_Descriptor* original : {&d, &words}) {
        scanpipe::Writer writer;
        scanpipe::WriteDescriptor(writer, *original);
        const std::vector<uint8_t>& body = writer.Body();
        scanpipe::Descriptor read;
        scanpipe::Reader whole(body.data(), body.size());
        ASSERT_TRUE(scanpipe::ReadDescriptor(whole, read));
        EXPECT_EQ(whole.Left(), 0u);
        EXPECT_STREQ(read.sane.name, original->name);
        EXPECT_STREQ(read.sane.desc, "");
        EXPECT_EQ(read.sane.type, original->type);
        EXPECT_EQ(read.sane.size, original->size);
        EXPECT_EQ(read.sane.cap, original->cap);
        ASSERT_EQ(read.sane.constraint_type, original->constraint_type);
        if (original == &d) {
            EXPECT_STREQ(read.sane.constraint.string_list[1], sources[1]);
            EXPECT_EQ(read.sane.constraint.string_list[2], nullptr);
        } else {
            EXPECT_EQ(std::vector<SANE_Word>(read.sane.constraint.word_list,
                                             read.sane.constraint.word_list + 4),
                      std::vector<SANE_Word>(dpis, dpis + 4));
        }
        for (size_t cut = 0; cut < body.size(); ++cut) {
            scanpipe::Descriptor part;
            scanpipe::Reader reader(body.data(), cut);
            EXPECT_FALSE(scanpipe::ReadDescriptor(reader, part)) << "cut at " << cut;
        }
    }
    // A string that claims more bytes than the body holds.
    scanpipe::Writer lying;
    lying.U32(1000).Bytes("abc", 3);
    scanpipe::Reader reader(lying.Body().data(), lying.Body().size());
    std::string text;
    EXPECT_FALSE(reader.String(text));
    uint32_t after = 0;
    EXPECT_FALSE(reader.U32(after)) << "a reader that failed stays failed";
}

// The backends SANE loads in the helper bind pthread_setcanceltype to the helper's own, which
// makes their reader threads' asynchronous cancellation deferred: a reader cancelled at the end
// of a frame otherwise now and then died holding a lock (inside free), and the helper froze.
TEST(HelperLink, BackendsTakeTheHelpersDeferredCancellation) {
    SaneTestConfig config;
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_DEBUG", "bindings");
    environment.insert("LD_BIND_NOW", "1");  // every symbol bound as its library loads
    helper.setProcessEnvironment(environment);
    helper.start(HelperSaneApi::DefaultHelperPath(), {});
    ASSERT_TRUE(helper.waitForStarted());
    scanpipe::Writer none;
    for (scanpipe::Message request : {scanpipe::Message::Init, scanpipe::Message::GetDevices}) {
        const std::vector<uint8_t> message = none.Message(request);
        helper.write(reinterpret_cast<const char*>(message.data()), qint64(message.size()));
    }
    helper.closeWriteChannel();
    ASSERT_TRUE(helper.waitForFinished(10000));
    EXPECT_EQ(helper.exitCode(), 0);
    const QList<QByteArray> lines = helper.readAllStandardError().split('\n');
    QList<QByteArray> bound;
    for (const QByteArray& line : lines)
        if (line.contains("libsane-test") && line.contains("`pthread_setcanceltype'"))
            bound << line.simplified();
    ASSERT_FALSE(bound.isEmpty()) << "the test backend was not loaded";
    for (const QByteArray& line : bound)
        EXPECT_TRUE(line.contains("to " + QFile::encodeName(HelperSaneApi::DefaultHelperPath())))
            << line.toStdString();
}

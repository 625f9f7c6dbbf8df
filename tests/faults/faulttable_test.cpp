// Every operation that writes a file, run again and again with its n-th file step (open, write,
// sync, close, rename) failing, for n = 1 .. the steps it takes. After each fault the operation
// must report a failure whose message names the file, and the file must hold exactly the records
// it held before or those it holds after a successful run: never fewer, never a torn record.
// The table of outcomes is printed.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <vector>

#include "archive.h"
#include "capsave.h"
#include "database.h"
#include "depthsettings.h"
#include "filestore.h"
#include "groopcompare.h"
#include "grouptemplate.h"
#include "imagefiles.h"
#include "journal.h"
#include "labqueue.h"
#include "loadtables.h"
#include "particulars.h"
#include "records.h"
#include "reportcomposer.h"
#include "rulersettings.h"
#include "scripted.h"
#include "stageini.h"
#include "tempappfolder.h"

namespace {

// Gives the step the name printed in the table. The switch has no default case, which lets a
// compiler warn when a new step is added without a name.
const char* StepName(FileStep step) {
    switch (step) {
        case FileStep::Open:
            return "open";
        case FileStep::Write:
            return "write";
        case FileStep::Sync:
            return "sync";
        case FileStep::Close:
            return "close";
        case FileStep::Rename:
            return "rename";
        case FileStep::Remove:
            return "remove";
    }
    return "?";
}

// Fails the n-th file step of the program's own file access (1-based; 0 fails none) and counts
// them.
class NthStepFails {
  public:
    // The hook keeps a pointer to this object, so the object must stay in place for as long as the
    // hook is set. There is one hook for the program, so two of these must not be alive at once.
    explicit NthStepFails(int n) {
        SetFileFaultHook([this, n](FileStep step, const QString&) {
            ++steps;
            // Zero lets the step go ahead. Only the n-th step fails and those after it work again,
            // so an operation that cleans up or puts the old file back gets the chance to do so.
            if (steps != n) return 0;
            failedStep = StepName(step);
            // The error number stands for a full disk, and the operation sees it as the reason for
            // the failure.
            return ENOSPC;
        });
    }
    // An empty function removes the hook, so the next run's preparation is not counted or made to
    // fail.
    ~NthStepFails() { SetFileFaultHook({}); }
    // Counts the failed step too, and keeps counting after it.
    int steps = 0;
    // Stays empty when fewer than n steps are made; otherwise it points to a string literal and
    // needs no freeing.
    const char* failedStep = "";
};

// What one run of an operation left behind.
struct Outcome {
    bool ok = false;
    QString message;  // the text for the "Ошибка" box when it failed
};

// The records a file holds; -1 for a torn file (a partial record, an undecodable table).
using Counter = std::function<int(const TempAppFolder&)>;

// One row group of the table. The test calls prepare, count and run in a new folder, so these
// functions may rely on nothing but the folder they are given and what prepare put there. The
// successful run has to change what count returns, or the states before and after could not be
// told apart.
struct Operation {
    const char* name;
    // The last part of this path is also what the failure message has to contain.
    QString file;  // the file it changes, relative to the folder
    // Lays down the old state of the file. It runs before the fault hook is set, so its own
    // writing is neither counted nor broken.
    std::function<void(TempAppFolder&)> prepare;
    std::function<Outcome(TempAppFolder&)> run;
    // Usually a number of records, but for settings files it is a stored value. It only has to
    // differ between the old and the new state and be -1 for anything in between.
    Counter count;
};

// Fills the records with a repeating pattern that depends only on the position, so equal calls
// give equal bytes and a shorter run is the beginning of a longer one. The values are not meant as
// measurements.
QByteArray Records(IndenterKind kind, int n) {
    QByteArray bytes(RecordSize(kind) * n, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    return bytes;
}

// Counts by length alone: with 60-byte records and no header, 180 bytes are 3 records and 197
// bytes are a torn file. A missing file counts as 0, which is the state after clearing, while one
// that cannot be opened counts as torn.
Counter RecordsIn(const QString& file, IndenterKind kind, int headerSize = 0) {
    return [=](const TempAppFolder& app) {
        QFile f(app.File(file));
        if (!f.exists()) return 0;
        if (!f.open(QIODevice::ReadOnly)) return -1;
        const qint64 size = f.size() - headerSize;
        // A file shorter than its header gives a negative size and is torn as well; the test for
        // it comes first because a negative multiple of the record size would pass the remainder
        // check.
        return size < 0 || size % RecordSize(kind) != 0 ? -1
                                                        : static_cast<int>(size / RecordSize(kind));
    };
}

// The complete lines of a journal; -1 when its last line is cut short.
Counter LinesIn(const QString& file) {
    return [=](const TempAppFolder& app) {
        QFile f(app.File(file));
        if (!f.exists()) return 0;
        if (!f.open(QIODevice::ReadOnly)) return -1;
        const QByteArray text = f.readAll();
        // An empty file is whole and has no lines. Otherwise the last byte must be a line feed, so
        // "a\nb" gives -1 and not 1.
        return text.isEmpty() || text.endsWith('\n') ? int(text.count('\n')) : -1;
    };
}

// Turns the status of the file layer into an outcome with the same text builder for all operations
// that return only a status. The message stays empty on success.
Outcome FromStatus(const QString& what, const QString& path, const FileStatus& status) {
    return {status.ok, status.ok ? QString() : FileFailureText(what, path, status)};
}

// Builds the list anew on each call. The functions in it outlive this one's local variables, so
// they capture paths and helpers by value; a capture by reference would be left dangling.
std::vector<Operation> Operations() {
    const QString db = DatabaseName(IndenterKind::Quadratic);
    const auto threeRecords = [db](TempAppFolder& app) {
        app.Write(db, Records(IndenterKind::Quadratic, 3));
    };
    std::vector<Operation> ops;

    // Goes from 3 records to 4. The file is named in the message here, since the error filled in
    // by the append is joined to the path by hand.
    ops.push_back({"append", db, threeRecords,
                   [db](TempAppFolder& app) {
                       QString error;
                       const QByteArray record = Records(IndenterKind::Quadratic, 1);
                       const bool ok = AppendRecord(app.File(db), record, record.size(), &error);
                       return Outcome{ok, ok ? QString() : app.File(db) + "\n" + error};
                   },
                   RecordsIn(db, IndenterKind::Quadratic)});

    // The line of a fourth record: added to a journal whose tail is in step, or the journal
    // written anew when it is not.
    const QString journal = JournalName(IndenterKind::Quadratic);
    // Both cases start from 4 records in the database and 3 lines in the journal, so the line for
    // the newest record is due. They differ only in the numbers of the lines: 1, 2, 3 are in step,
    // while 2, 3, 4 do not match the records they stand for.
    for (const bool inStep : {true, false}) {
        ops.push_back(
            {inStep ? "journal line" : "journal anew", journal,
             [db, journal, inStep](TempAppFolder& app) {
                 const QByteArray records = Records(IndenterKind::Quadratic, 4);
                 app.Write(db, records);
                 QByteArray lines;
                 // Each fingerprint is taken from the record's own 60 bytes, so in the second case
                 // only the line number is wrong.
                 for (int r = 0; r < 3; ++r)
                     lines += JournalLine(inStep ? r + 1 : r + 2, JournalEntry{},
                                          RecordFingerprint(records.constData() + r * 60, 60));
                 app.Write(journal, lines);
             },
             [journal](TempAppFolder& app) {
                 return FromStatus(
                     "Измерение сохранено, но не записано в журнал", app.File(journal),
                     JournalAppended(app.Path(), IndenterKind::Quadratic, JournalEntry{}));
             },
             LinesIn(journal)});
    }

    // Removes the middle one of three records, so the count goes from 3 to 2 and there is a record
    // after the gap that could be lost.
    ops.push_back({"delete", db, threeRecords,
                   [](TempAppFolder& app) {
                       const DeleteResult r =
                           DeleteMeasurements(app.Path(), IndenterKind::Quadratic, 1, 1);
                       return Outcome{r.outcome == DeleteOutcome::Deleted, r.error};
                   },
                   RecordsIn(db, IndenterKind::Quadratic)});

    // Goes from 3 to 0, as the removed file counts as no records.
    ops.push_back({"clear", db, threeRecords,
                   [db](TempAppFolder& app) {
                       return FromStatus("Не удалось удалить файл:", app.File(db),
                                         ClearDatabase(app.Path(), IndenterKind::Quadratic));
                   },
                   RecordsIn(db, IndenterKind::Quadratic)});

    const QString archive = QStringLiteral("Archives/old.pvq");
    // The archive already exists with 1 record and the database has 3, so saving replaces a file
    // the user could lose. After a fault it must hold 1 or 3 records.
    ops.push_back({"archive save", archive,
                   [threeRecords, archive](TempAppFolder& app) {
                       threeRecords(app);
                       app.Write(archive, EncodeArchive(IndenterKind::Quadratic,
                                                        Records(IndenterKind::Quadratic, 1)));
                   },
                   [archive](TempAppFolder& app) {
                       QString folder = app.File("Archives");
                       ArchiveCounters counters;
                       ScriptedFileChooser chooser;
                       // The scripted chooser answers with the existing archive in place of a
                       // dialog, so the run needs no user.
                       chooser.answers.push_back(Chosen({app.File(archive)}));
                       const ArchiveResult r = SaveArchive({app.Path(), folder, counters, chooser},
                                                           1, QDate(2024, 3, 5));
                       // Any outcome but Done counts as a failure here, including one where
                       // nothing was written.
                       return Outcome{r.outcome == ArchiveOutcome::Done, r.message};
                   },
                   RecordsIn(archive, IndenterKind::Quadratic, kArchiveHeaderSize)});

    // The other direction: the database of 3 records is replaced by the 5 from the archive, and
    // the database is the file that is counted.
    ops.push_back({"archive load", db,
                   [threeRecords, archive](TempAppFolder& app) {
                       threeRecords(app);
                       app.Write(archive, EncodeArchive(IndenterKind::Quadratic,
                                                        Records(IndenterKind::Quadratic, 5)));
                   },
                   [archive](TempAppFolder& app) {
                       QString folder = app.File("Archives");
                       ArchiveCounters counters;
                       ScriptedFileChooser chooser;
                       chooser.answers.push_back(Chosen({app.File(archive)}));
                       const ArchiveResult r = LoadArchive({app.Path(), folder, counters, chooser});
                       return Outcome{r.outcome == ArchiveOutcome::Done, r.message};
                   },
                   RecordsIn(db, IndenterKind::Quadratic)});

    const QString group = QStringLiteral("Groups/profile.phg");
    const auto points = [](int n) {
        std::vector<GroupPoint> p(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) p[static_cast<size_t>(i)] = {400.0f + i, 50.0f * i, 0, 0};
        return p;
    };
    // The number of points is stored in the file as well, so a file that still decodes but has
    // fewer points than it declares counts as torn.
    const auto pointsIn = [group](const TempAppFolder& app) {
        QFile f(app.File(group));
        if (!f.exists()) return 0;
        if (!f.open(QIODevice::ReadOnly)) return -1;
        const auto decoded = DecodeGroupFile(f.readAll());
        if (!decoded || decoded->group.PointCount() != decoded->declaredPoints) return -1;
        return decoded->group.PointCount();
    };
    // Replaces a group of 2 points with one of 5 under the same file name.
    ops.push_back({"group save", group,
                   [group, points](TempAppFolder& app) {
                       GroupRecord old;
                       old.Name = QStringLiteral("Старая");
                       old.Points = points(2);
                       app.Write(group, EncodeGroupFile(old));
                   },
                   [group, points](TempAppFolder& app) {
                       GroopCompare groups;
                       groups.AddGroup(points(5), QStringLiteral("Новая"), false);
                       const GroupFileResult r = groups.SaveGroupFile(app.File(group), 0);
                       return Outcome{r.status == GroupFileResult::Status::Done, r.message};
                   },
                   pointsIn});

    const QString mask = QStringLiteral("Groups/steps.msk");
    // The template grows from 3 steps to 5. The write returns an error text only when it fails, so
    // an empty optional means success.
    ops.push_back(
        {"template save", mask,
         [mask](TempAppFolder& app) {
             app.Write(mask, EncodeTemplateFile({50, 100, 150}));
         },
         [mask](TempAppFolder& app) {
             const auto error = WriteTemplateFile(app.File(mask), {50, 100, 150, 200, 250});
             return Outcome{!error, error.value_or(QString())};
         },
         [mask](const TempAppFolder& app) {
             const QByteArray bytes = app.Read(mask);
             // Each step takes two bytes after the header, so an odd rest means that a step was
             // cut in half.
             if ((bytes.size() - TemplateFileLayout::kHeaderSize) % 2 != 0) return -1;
             return static_cast<int>(DecodeTemplateFile(bytes, 65535).size());
         }});

    const QString strength = QStringLiteral("Config/Strength.cfg");
    // The table goes from 2 loads to 3. The decoder's damaged flag is what tells a torn table from
    // one that is just shorter.
    ops.push_back({"load table", strength,
                   [strength](TempAppFolder& app) {
                       LoadTable t;
                       t.count = 2;
                       t.loads[0] = 0.1f;
                       t.loads[1] = 0.2f;
                       app.Write(strength, EncodeLoadTable(t));
                   },
                   [strength](TempAppFolder& app) {
                       LoadTable t;
                       t.count = 3;
                       t.loads[0] = 0.1f;
                       t.loads[1] = 0.2f;
                       t.loads[2] = 0.5f;
                       return FromStatus("Не удалось записать", app.File(strength),
                                         WriteLoadTable(app.File(strength), t));
                   },
                   [strength](const TempAppFolder& app) {
                       bool damaged = false;
                       const LoadTable t = DecodeLoadTable(app.Read(strength), &damaged);
                       return damaged ? -1 : t.count;
                   }});

    const QString scale = QStringLiteral("Config/Scale.cfg");
    // Makes a table of n entries that all differ: entry 1 has 0.25, entry 2 has 0.5, and so on.
    const auto scales = [](int n) {
        ScaleTable t;
        t.count = n;
        for (int i = 0; i < n; ++i)
            t.entries[size_t(i)] = {QStringLiteral("Объектив %1").arg(i + 1), 0.25f * float(i + 1)};
        return t;
    };
    // Goes from 1 entry to 2, with the first one the same in both tables.
    ops.push_back(
        {"scale table", scale,
         [scale, scales](TempAppFolder& app) { app.Write(scale, EncodeScaleTable(scales(1))); },
         [scale, scales](TempAppFolder& app) {
             return FromStatus("Не удалось записать", app.File(scale),
                               WriteScaleTable(app.File(scale), scales(2)));
         },
         [scale](const TempAppFolder& app) {
             bool damaged = false;
             const ScaleTable t = DecodeScaleTable(app.Read(scale), &damaged);
             return damaged ? -1 : t.count;
         }});

    // The ruler's and the depth panel's settings: the number written (100 before, 250 after);
    // -1 for a file of another length.
    const QString ruler = QStringLiteral("Config/Grid.data");
    ops.push_back(
        {"ruler settings", ruler,
         [ruler](TempAppFolder& app) { app.Write(ruler, EncodeRulerSettings(RulerSettings{})); },
         [ruler](TempAppFolder& app) {
             RulerSettings s;
             s.division = 250;
             return FromStatus("Не удалось записать", app.File(ruler),
                               WriteRulerSettings(app.File(ruler), s));
         },
         [ruler](const TempAppFolder& app) {
             const QByteArray bytes = app.Read(ruler);
             // The length is checked before decoding, so the value of a cut file is not taken for
             // an old or a new one.
             return bytes.size() == RulerSettings::kFileSize
                        ? int(DecodeRulerSettings(bytes).division)
                        : -1;
         }});
    const QString depth = QStringLiteral("Config/Depth.cfg");
    // The limit changes from 100 to 250 while the other settings keep their defaults, so this one
    // number tells the two states apart.
    ops.push_back({"depth settings", depth,
                   [depth](TempAppFolder& app) {
                       DepthSettings s;
                       s.chdLimitHv = 100;
                       app.Write(depth, EncodeDepthSettings(s));
                   },
                   [depth](TempAppFolder& app) {
                       DepthSettings s;
                       s.chdLimitHv = 250;
                       return FromStatus("Не удалось записать", app.File(depth),
                                         WriteDepthSettings(app.File(depth), s));
                   },
                   [depth](const TempAppFolder& app) {
                       const QByteArray bytes = app.Read(depth);
                       return bytes.size() == kDepthSettingsBytes
                                  ? int(DecodeDepthSettings(bytes).chdLimitHv)
                                  : -1;
                   }});

    const QString capture = QStringLiteral("Config/Capture.stp");
    ops.push_back({"Capture.stp", capture,
                   [capture](TempAppFolder& app) {
                       // A file of full length with all bytes zero, so the switch starts as off
                       // and the length check passes before the run.
                       app.Write(capture, QByteArray(CapSave::kFileSize, '\0'));
                   },
                   [capture](TempAppFolder& app) {
                       CapSave save(app.File(capture));
                       // The stored settings are read first and then one switch is changed, the
                       // way a user's change would be saved over an existing file.
                       save.Read();
                       save.SetFlipHor(true);
                       return FromStatus("Не удалось записать", app.File(capture), save.Write());
                   },
                   // The horizontal switch: 0 before, 1 after; -1 for a file of another length.
                   [capture](const TempAppFolder& app) {
                       const QByteArray bytes = app.Read(capture);
                       return bytes.size() == CapSave::kFileSize ? int(bytes[1]) : -1;
                   }});

    const QString stage = QStringLiteral("Stage.ini");
    // The count is the stored value itself, 1 or 12345. The whole content is compared, so a file
    // cut anywhere, or a longer text partly written over the shorter one, matches neither and
    // gives -1.
    ops.push_back({"Stage.ini", stage,
                   [stage](TempAppFolder& app) { app.Write(stage, "[Wizard]\r\nStepsX=1\r\n"); },
                   [stage](TempAppFolder& app) {
                       StageIni ini = StageIni::Load(app.File(stage));
                       ini.WriteString("Wizard", "StepsX", "12345");
                       return FromStatus("Не удалось записать файл", app.File(stage),
                                         ini.Save(app.File(stage)));
                   },
                   [stage](const TempAppFolder& app) {
                       const QByteArray bytes = app.Read(stage);
                       if (bytes == "[Wizard]\r\nStepsX=1\r\n") return 1;
                       if (bytes == "[Wizard]\r\nStepsX=12345\r\n") return 12345;
                       return -1;
                   }});

    const QString image = QStringLiteral("Images/frame.bmp");
    // The width serves as the count: 4 for the old picture and 8 for the new one. A file that does
    // not load as an image gives -1.
    ops.push_back({"image save", image,
                   [image](TempAppFolder& app) {
                       QImage small(4, 4, QImage::Format_RGB32);
                       small.fill(Qt::red);
                       QDir().mkpath(app.File("Images"));
                       // A fatal assertion is allowed here because the function returns nothing,
                       // but it leaves only this function and not the test that called it.
                       ASSERT_TRUE(SaveImageFile(small, app.File(image)).ok);
                   },
                   [image](TempAppFolder& app) {
                       QImage large(8, 8, QImage::Format_RGB32);
                       large.fill(Qt::blue);
                       return FromStatus("Не удалось сохранить", app.File(image),
                                         SaveImageFile(large, app.File(image)));
                   },
                   [image](const TempAppFolder& app) {
                       const QImage loaded = LoadImageFile(app.File(image));
                       return loaded.isNull() ? -1 : loaded.width();
                   }});
    // A report is a new file each time: the table counts the complete reports in the folder, and a
    // half-written one left under its temporary name counts as torn.
    const QString reports = QStringLiteral("Temp");
    const QByteArray document(3000, 'd');
    // There is no old file to protect, so the count goes from 0 to 1. After a fault the folder
    // must be empty or hold the complete report.
    ops.push_back(
        {"report save", kReportCaption + QStringLiteral(".docx"),
         [reports](TempAppFolder& app) { QDir().mkpath(app.File(reports)); },
         [reports, document](TempAppFolder& app) {
             const SavedReport saved = SaveReportFile(app.File(reports), document);
             return Outcome{saved.ok(), saved.ok()
                                            ? QString()
                                            : QStringLiteral("Не удалось записать файл «%1»: %2.")
                                                  .arg(saved.path, saved.error)};
         },
         [reports, document](const TempAppFolder& app) {
             int complete = 0;
             for (const QFileInfo& file : QDir(app.File(reports)).entryInfoList(QDir::Files)) {
                 QFile f(file.filePath());
                 // A report counts only when its name has the final extension and its content
                 // equals the whole document; a single other file makes the folder torn, however
                 // many good reports are beside it.
                 if (!file.fileName().endsWith(QLatin1String(".docx")) ||
                     !f.open(QIODevice::ReadOnly) || f.readAll() != document)
                     return -1;
                 ++complete;
             }
             return complete;
         }});
    const QString particulars = ParticularsName();
    const auto specimen = [](const QString& name) {
        TestParticulars p;
        p.specimen = name;
        return p;
    };
    // The specimen's name is the digit 1 before and 2 after, so it can serve as the count.
    ops.push_back({"particulars", particulars,
                   [particulars, specimen](TempAppFolder& app) {
                       app.Write(particulars, ParticularsText(specimen("1")));
                   },
                   [particulars, specimen](TempAppFolder& app) {
                       return FromStatus("Не удалось записать", app.File(particulars),
                                         WriteParticulars(app.Path(), specimen("2")));
                   },
                   [particulars](const TempAppFolder& app) {
                       const QString s = ParseParticulars(app.Read(particulars)).specimen;
                       // Only the two expected names are accepted, so an empty name, as read from
                       // a file cut to nothing, gives -1 and not 0.
                       return s == "1" || s == "2" ? s.toInt() : -1;
                   }});
    const QString queue = LabQueue::QueueName();
    // The number becomes the minute of the measurement, 10:01, 10:02 and so on, so that the events
    // differ in time although their record bytes are the same.
    const auto event = [](int n) {
        JournalEntry made;
        made.madeAt = QDateTime(QDate(2026, 12, 17), QTime(10, n, 0));
        return MeasurementEvent("ст-1", IndenterKind::Quadratic,
                                Records(IndenterKind::Quadratic, 1), made);
    };
    // The queue holds 2 lines before and 3 after. Each line written here needs its own line feed,
    // or the count would take the file for a cut one.
    ops.push_back({"lab queue", queue,
                   [queue, event](TempAppFolder& app) {
                       app.Write(queue, EventLine(event(1)) + '\n' + EventLine(event(2)) + '\n');
                   },
                   [queue, event](TempAppFolder& app) {
                       LabQueue q(app.Path());
                       return FromStatus("Не удалось записать", app.File(queue),
                                         q.Append(event(3)));
                   },
                   LinesIn(queue)});
    return ops;
}

}  // namespace

// Runs each operation once without a fault to learn its two valid states and its number of steps
// n, then n more times with one step failing. An operation of 5 steps is therefore run 6 times,
// each in a new folder, so no run sees what another left.
TEST(WriteFaults, EveryFailingStepLeavesTheRecordsBeforeOrAfterAndNamesTheFile) {
    std::printf("%-14s %-12s %7s %6s  %s\n", "operation", "failing step", "before", "after",
                "message");
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        // A run without a fault: the records before and after, and the number of steps.
        int before = 0, after = 0, steps = 0;
        {
            TempAppFolder app;
            op.prepare(app);
            before = op.count(app);
            // Set after the preparation, so that only steps from here on are counted; with 0 no
            // step can match, as counting starts at 1.
            NthStepFails none(0);
            ASSERT_TRUE(op.run(app).ok);
            after = op.count(app);
            // Has to be copied out while the counter still exists, since it ends with this block
            // together with the folder.
            steps = none.steps;
        }
        // Fatal on purpose: with equal states the check on the records after a fault would accept
        // a run that did nothing.
        ASSERT_NE(before, after)
            << "the operation must change its file for the table to show anything";
        std::printf("%-14s %-12s %7d %6d  %s\n", op.name, "none", before, after, "—");
        // The loop below has nothing to do for such an operation, so a line in the table says so
        // and the gap is not mistaken for a pass.
        if (steps == 0)
            std::printf("%-14s %-12s  (no step of its own goes through the file layer)\n", op.name,
                        "");
        for (int n = 1; n <= steps; ++n) {
            SCOPED_TRACE(n);
            TempAppFolder app;
            op.prepare(app);
            NthStepFails fault(n);
            const Outcome outcome = op.run(app);
            // Counted before the message is looked at, and whatever the outcome, because the state
            // of the file matters also when success was reported.
            const int left = op.count(app);
            const QString fileName = QFileInfo(op.file).fileName();
            // The bare name is looked for, not the path, because the folder is temporary and
            // messages may show the path in different forms.
            const bool named = outcome.message.contains(fileName);
            std::printf("%-14s %2d %-9s %7d %6d  %s\n", op.name, n, fault.failedStep, before, left,
                        outcome.ok ? "(none: reported success)"
                                   : qPrintable(outcome.message.simplified().left(90)));
            // These are non-fatal checks, so one bad step does not hide the results of the steps
            // and operations after it.
            EXPECT_FALSE(outcome.ok) << "a failed " << fault.failedStep << " reported as success";
            // Exactly two values are accepted. With 3 before and 5 after, a count of 4 fails just
            // as -1 does, since it would mean that only part of the change was kept.
            EXPECT_TRUE(left == before || left == after) << left << " records left";
            EXPECT_TRUE(named) << qPrintable(outcome.message);
        }
    }
}

// The report button of the data page, driven through the main window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "datapage.h"
#include "formgroop.h"
#include "mainformfixture.h"
#include "modal.h"
#include "namedchild.h"
#include "reportsources.h"
#include "setraportdialog.h"
#include "unzip.h"

namespace {

// A missing fixture is recorded as a failure and gives empty bytes.
QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(HARDNESS_FIXTURES_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A main window with three square-pyramid results, a load of 0.2 kgf, a scale of 0.5 µm per
// pixel and one image, whose report opener records what it is asked to open.
struct ReportFixture : MainFormFixture {
    // The addresses the window asked to open, in order; nothing is really opened.
    QList<QUrl> opened;
    // The answer of the recording opener. Set it to false to play a system on which the report
    // can't be opened.
    bool openWorks = true;

    TMainForm& StartWithResults() {
        // The order matters: the database is in its folder before the window starts, the tables
        // can be filled only once the form exists, and the image is saved before it is added. The
        // click on the method comes after all of these and shows the results.
        folder.Write("Data/Quadratic.dat", Fixture("quadratic3.dat"));
        TMainForm& form = Start();
        form.LoadTable.count = 1;
        form.LoadTable.loads[0] = 0.2f;
        form.ScaleTable.count = 1;
        form.ScaleTable.entries[0] = ScaleEntry{QStringLiteral("x40"), 0.5f};
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::gray);
        image.save(folder.File("Image/шлиф.bmp"));
        form.AddImageFile(folder.File("Image/шлиф.bmp"));
        QTest::mouseClick(form.MainToolBar->HVButton, Qt::LeftButton);
        // The opener captures the fixture, which owns the record, so it must not be called once
        // the fixture is gone.
        form.OpenReport = [this](const QUrl& url) {
            opened << url;
            return openWorks;
        };
        return form;
    }

    // Clicks the report button and answers the options dialog with `button`.
    void Report(TMainForm& form, const std::function<void(TSetRaportDialog&)>& choose = {},
                bool confirm = true) {
        // Tells whether the dialog came up at all; without it a report refused early would look
        // like one that was answered.
        bool shown = false;
        // The answer has to be arranged before the click below, because that click doesn't return
        // until the modal dialog is closed. For the same reason the references captured here are
        // still alive when the answer runs.
        WhenModal([&](QWidget*) {
            shown = true;
            if (choose) choose(form.ReportOptionsWindow());
            QTest::mouseClick(
                confirm ? form.ReportOptionsWindow().Button1 : form.ReportOptionsWindow().Button2,
                Qt::LeftButton);
        });
        QTest::mouseClick(Named<QToolButton>(&form.Data(), "ReportButton"), Qt::LeftButton);
        EXPECT_TRUE(shown);
    }

    // The file names in the report folder, sorted. A folder that doesn't exist gives an empty
    // list, just like an empty one.
    QStringList Reports() const {
        return QDir(folder.File("Temp")).entryList(QDir::Files, QDir::Name);
    }
};

// Returns the plain text of the report's body, so tests can search for wording without regard to
// the markup. A file that is no readable archive fails the test and gives an empty string.
QString ReportText(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const auto parts = Unzip(file.readAll());
    EXPECT_TRUE(parts && parts->count("word/document.xml"));
    return parts ? BodyText(parts->at("word/document.xml")) : QString();
}

}  // namespace

// Pins the exact captions and the state of a dialog nobody has touched: the sections for the
// hardness graph, the groups and the signature start switched off, the others on.
TEST(ReportOptionsDialog, CaptionControlsAndDefaults) {
    TSetRaportDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Настройка отчёта");
    struct Box {
        QCheckBox* box;
        const char* caption;
        bool on;
    } boxes[] = {
        {dialog.c1, "Заголовок", true},
        {dialog.CheckImage, "Изображение", true},
        {dialog.c2, "Результаты измерений", true},
        {dialog.c3, "Статистика", true},
        {dialog.c4, "Гистограмма распределения", true},
        {dialog.c5, "График изменения твердости", false},
        {dialog.c6, "Вывод", true},
        {dialog.CheckBoxDataGroop, "Данные групп", false},
        {dialog.CheckBoxGraphGroop, "Графики групп", false},
        {dialog.c7, "Подпись", false},
    };
    for (const Box& b : boxes) {
        EXPECT_EQ(b.box->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.box->isChecked(), b.on) << b.caption;
    }
    EXPECT_EQ(dialog.e1->text(), "ГОСТ 9450-76");
    EXPECT_EQ(dialog.e2->text(), "15");
    EXPECT_EQ(dialog.e3->text(), "");
    EXPECT_EQ(dialog.Button1->text(), "Отчёт");
    EXPECT_TRUE(dialog.Button1->isDefault());
    EXPECT_EQ(dialog.Button2->text(), "Отмена");
    EXPECT_FALSE(dialog.findChildren<QWidget*>().isEmpty());
    // The label is looked up among the dialog's children by its text, which must match to the
    // character, double space included.
    bool labelled = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labelled = labelled || label->text() == "Продолжительность  приложения нагрузки";
    EXPECT_TRUE(labelled);
}

// With these tools the button stays silent: no options, no file and no message either, unlike a
// measuring method without results, which is refused with an error box.
TEST(ReportButton, DoesNothingWithThePointerOrTheLineTool) {
    ReportFixture f;
    TMainForm& form = f.StartWithResults();
    for (QToolButton* tool : {form.MainToolBar->PointButton, form.MainToolBar->LineButton}) {
        QTest::mouseClick(tool, Qt::LeftButton);
        QTest::mouseClick(Named<QToolButton>(&form.Data(), "ReportButton"), Qt::LeftButton);
        EXPECT_FALSE(form.ReportOptionsWindow().isVisible());
    }
    EXPECT_TRUE(f.Reports().isEmpty());
    EXPECT_TRUE(f.prompter.boxes.isEmpty());
}

// Three square-pyramid results were shown; whatever leaves the method without measurements, the
// report is refused before its options are asked and nothing is written.
TEST(ReportButton, RefusesAMethodWithoutMeasurements) {
    // Each case starts from a window with three results and then takes the measurements away by a
    // different route: clearing them, or changing to a method that has none.
    const struct {
        const char* what;
        std::function<void(ReportFixture&, TMainForm&)> act;
    } cases[] = {
        {"the database cleared",
         [](ReportFixture&, TMainForm& form) {
             QTest::mouseClick(Named<QToolButton>(&form.Data(), "ClearButton"), Qt::LeftButton);
         }},
        {"a method without a database",
         [](ReportFixture&, TMainForm& form) {
             QTest::mouseClick(form.MainToolBar->HtrButton, Qt::LeftButton);
         }},
        {"a method with an empty database",
         [](ReportFixture& f, TMainForm& form) {
             // The file exists but is empty, so this case differs from the one before, where the
             // method has no database at all.
             f.folder.Write("Data/Rhombic.dat", QByteArray());
             QTest::mouseClick(form.MainToolBar->HromButton, Qt::LeftButton);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportFixture f;
        TMainForm& form = f.StartWithResults();
        c.act(f, form);
        // Should the options be asked after all, they are cancelled; the poll may outlive the test,
        // so it holds nothing of it but a shared flag.
        auto asked = std::make_shared<bool>(false);
        WhenModal(
            [asked, dialog = QPointer<TSetRaportDialog>(&form.ReportOptionsWindow())](QWidget*) {
                *asked = true;
                if (dialog) QTest::mouseClick(dialog->Button2, Qt::LeftButton);
            });
        QTest::mouseClick(Named<QToolButton>(&form.Data(), "ReportButton"), Qt::LeftButton);
        EXPECT_FALSE(*asked);
        // Exactly one box, so the refusal is not repeated or followed by another error.
        ASSERT_EQ(f.prompter.boxes.size(), 1);
        EXPECT_EQ(f.prompter.boxes[0].caption, "Ошибка");
        EXPECT_EQ(f.prompter.boxes[0].text, "Нет измерений для отчёта");
        EXPECT_TRUE(f.Reports().isEmpty());
        EXPECT_TRUE(f.opened.isEmpty());
    }
}

TEST(ReportButton, SavesANewReportInTempAndOpensIt) {
    ReportFixture f;
    TMainForm& form = f.StartWithResults();
    // A duration other than the default proves that the dialog's value reaches the report: it
    // returns in the conclusion as "0,200/20".
    f.Report(form, [](TSetRaportDialog& d) { d.e2->setText("20"); });
    ASSERT_EQ(f.Reports(), QStringList{"Автоотчёт Kelvane.docx"});
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened[0], QUrl::fromLocalFile(f.folder.File("Temp/Автоотчёт Kelvane.docx")));
    EXPECT_TRUE(f.prompter.boxes.isEmpty());
    // The load came from a float table, so it is compared with 0.2f; the double 0.2 is a slightly
    // different number and would fail.
    EXPECT_DOUBLE_EQ(form.CurrentLoad, 0.2f);
    const QString text = ReportText(f.folder.File("Temp/Автоотчёт Kelvane.docx"));
    // Listed in report order. The needle for the image stops at "x", leaving the magnification
    // itself to the tests that work out the figure.
    const QStringList expected = {"ГОСТ 9450-76",
                                  "шлиф.bmp Увеличение x",
                                  "Результаты промеров:",
                                  "Dмакс, мкм",
                                  "210,0",
                                  "Cтатистика:",
                                  "Гистограмма распределения",
                                  "Результат: HV 0,200/20 "};
    qsizetype from = 0;
    for (const QString& needle : expected) {
        const qsizetype at = text.indexOf(needle, from);
        EXPECT_GE(at, 0) << needle.toStdString() << " in " << text.toStdString();
        // The next search starts at this match and not behind it. A missing needle leaves the
        // position alone, so the later ones are still checked.
        if (at >= 0) from = at;
    }

    // The dialog keeps its settings for the next report; a second report takes the next name.
    f.Report(form, [](TSetRaportDialog& d) { EXPECT_EQ(d.e2->text(), "20"); });
    // The second name sorts first because the space before "(2)" comes before the dot of the
    // extension.
    EXPECT_EQ(f.Reports(), (QStringList{"Автоотчёт Kelvane (2).docx", "Автоотчёт Kelvane.docx"}));
}

// The dialog edits its controls freely, but only a confirmed dialog may change the stored options.
TEST(ReportButton, CancelMakesNoReportAndKeepsTheSettings) {
    ReportFixture f;
    TMainForm& form = f.StartWithResults();
    f.Report(
        form, [](TSetRaportDialog& d) { d.c1->setChecked(false); }, false);
    EXPECT_TRUE(f.Reports().isEmpty());
    EXPECT_TRUE(f.opened.isEmpty());
    // The box was cleared before cancelling, yet the stored option is still set.
    EXPECT_TRUE(form.ReportOptionsWindow().Options.title);
    // Opening the dialog again must show the stored options, so the cleared box is checked once
    // more.
    f.Report(
        form, [](TSetRaportDialog& d) { EXPECT_TRUE(d.c1->isChecked()); }, false);
}

TEST(ReportButton, FailuresAreShownAndLeaveNoHalfWrittenFile) {
    ReportFixture f;
    TMainForm& form = f.StartWithResults();

    // Nothing opens the report: it is kept and its path shown.
    f.openWorks = false;
    f.Report(form);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes[0].caption, "Ошибка");
    // The path is shown to the user, so it is expected with the separators of the platform.
    EXPECT_TRUE(f.prompter.boxes[0].text.contains(
        QDir::toNativeSeparators(f.folder.File("Temp/Автоотчёт Kelvane.docx"))));
    // The report was written before the attempt to open it, and the failure doesn't remove it.
    EXPECT_EQ(f.Reports().size(), 1);

    // A duration that is no whole number stops the report: no file.
    f.prompter.boxes.clear();
    f.Report(form, [](TSetRaportDialog& d) { d.e2->setText("abc"); });
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes[0].caption, "Ошибка");
    // Still the one file from the first step; the refused report added none.
    EXPECT_EQ(f.Reports().size(), 1);

    // The folder is gone: the box names the file and the reason, and nothing is written.
    f.prompter.boxes.clear();
    QDir(f.folder.File("Temp")).removeRecursively();
    // The duration is set back to a whole number so that the missing folder is the only thing left
    // to stop this report.
    f.Report(form, [](TSetRaportDialog& d) { d.e2->setText("15"); });
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes[0].caption, "Ошибка");
    // With no folder there are no earlier reports to avoid, so the name carries no number.
    EXPECT_TRUE(f.prompter.boxes[0].text.contains("Автоотчёт Kelvane.docx"));
    EXPECT_TRUE(f.prompter.boxes[0].text.contains("не существует"));
    // The missing folder isn't created again on the way.
    EXPECT_FALSE(QFileInfo::exists(f.folder.File("Temp")));
}

// Runs the same choice of sections twice, before and after a group exists, so that the difference
// in the text comes from the groups and not from the options.
TEST(ReportButton, GroupSectionsOnlyWhileTheGroupsAreShown) {
    ReportFixture f;
    TMainForm& form = f.StartWithResults();
    // A child widget doesn't count as visible while its window is hidden, so the window must
    // really be shown for the groups to count as shown.
    form.show();
    auto withGroups = [](TSetRaportDialog& d) {
        d.CheckBoxDataGroop->setChecked(true);
        d.CheckBoxGraphGroop->setChecked(true);
    };
    f.Report(form, withGroups);
    ASSERT_EQ(f.opened.size(), 1);
    QString text = ReportText(f.opened.last().toLocalFile());
    EXPECT_FALSE(text.contains("Данные по группам:")) << "no group yet: the table is hidden";
    EXPECT_FALSE(text.contains("Распределения по группам"));

    // Arranged before the click that opens the editor, since that click blocks until the editor
    // closes. A start of 0 and a step of 100 over all results put the three of them into a single
    // group.
    WhenModal([&form](QWidget*) {
        TFormGroop& editor = form.GroupWindow();
        editor.EditStart->setText("0");
        editor.EditStep->setText("100");
        editor.RadioButtonAll->setChecked(true);
        QTest::mouseClick(editor.ButtonSetMetric, Qt::LeftButton);
        QTest::mouseClick(editor.Button3, Qt::LeftButton);
        // If the buttons left the editor open, it is closed here; otherwise the test would wait in
        // its modal loop.
        if (editor.isVisible()) editor.reject();
    });
    QTest::mouseClick(Named<QPushButton>(&form.Data(), "ButtonGroop"), Qt::LeftButton);
    ASSERT_EQ(form.Groops.GroupCount(), 1);

    f.Report(form);  // the dialog remembers the group sections
    ASSERT_EQ(f.opened.size(), 2);
    text = ReportText(f.opened.last().toLocalFile());
    const qsizetype conclusion = text.indexOf("Результат: HV");
    const qsizetype table = text.indexOf("Данные по группам:");
    const qsizetype chart = text.indexOf("Распределения по группам");
    // indexOf gives -1 for missing text, so this and the comparisons below check presence as well
    // as order.
    EXPECT_GT(conclusion, 0);
    EXPECT_GT(table, conclusion);
    // The search begins at the table's heading, so a mention of the group further up can't satisfy
    // it.
    EXPECT_GT(text.indexOf("Группа 1", table), table);
    EXPECT_GT(chart, table);
    // The depth table of the groups page sits between the group table and the chart.
    const qsizetype depth = text.indexOf("Глубина упрочнения CHD, граница 550,0 HV:");
    EXPECT_GT(depth, table);
    EXPECT_LT(depth, chart);
}

// Only a selection inside the table gives a scale or a load; the entries past the count keep
// whatever they held and must not reach the report.
TEST(ReportSources, TakeTheSelectedScaleAndLoadOnlyWhenTheSelectionIsInTheTable) {
    struct Case {
        const char* what;
        int count;
        int selected;
        double micrometresPerPixel;
        double loadKgf;
    };
    // "past the count" is the telling case: with a count of 1 and index 1, the second entry still
    // holds 0.25 and 1.0, but the report must get zeros. The selection in "empty tables" is index
    // 0, which is outside too when the count is 0.
    const Case cases[] = {
        {"first of two", 2, 0, 0.5, 0.2}, {"second of two", 2, 1, 0.25, 1.0},
        {"past the count", 1, 1, 0, 0},   {"negative", 2, -1, 0, 0},
        {"empty tables", 0, 0, 0, 0},
    };
    MainFormFixture f;
    TMainForm& form = f.Start();
    ScaleTable scales;
    // Both entries are filled whatever the count, so a value read from beyond the count would show
    // up as a nonzero result.
    scales.entries[0] = ScaleEntry{QStringLiteral("x40"), 0.5f};
    scales.entries[1] = ScaleEntry{QStringLiteral("x80"), 0.25f};
    LoadTable loads;
    loads.loads[0] = 0.2f;
    loads.loads[1] = 1.0f;
    for (const Case& c : cases) {
        // The two tables share a count and a selection, so each case tests the scale and the load
        // by the same rule.
        scales.count = loads.count = c.count;
        scales.selectedIndex = loads.selectedIndex = c.selected;
        const ReportSources sources =
            GatherReportSources(kToolQuadratic, scales, loads, QStringLiteral("2,5"),
                                ReportImages{}, form.Data(), form.Groups());
        // The tables hold floats, and 0.2f is not equal to the double 0.2, so the comparison is
        // made in float precision.
        EXPECT_FLOAT_EQ(sources.micrometresPerPixel, c.micrometresPerPixel) << c.what;
        EXPECT_FLOAT_EQ(sources.loadKgf, c.loadKgf) << c.what;
        // The tool and the ball diameter don't depend on the tables and must come through even
        // when the selection is invalid.
        EXPECT_EQ(sources.toolMode, kToolQuadratic) << c.what;
        EXPECT_EQ(sources.ballDiameter, QStringLiteral("2,5")) << c.what;
    }
}

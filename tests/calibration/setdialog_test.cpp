/*
 * Drives the settings dialog through simulated clicks and checks the load and scale tables it
 * hands back. A test gives Run its tables and a set of steps; Run queues the steps for the moment
 * the dialog is open, then blocks in Edit until the dialog is confirmed or cancelled. The entry
 * dialogs opened from inside the steps work the same way, one level deeper. A handler therefore
 * has to be queued with WhenModal before the click that opens its dialog, since that click returns
 * after the dialog has closed.
 */
#include "setdialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "addstrdialog.h"
#include "kalibwin.h"
#include "kalkmastdialog.h"
#include "modal.h"
#include "mstdialog.h"
#include "scripted.h"

namespace {

// The order of the members matters: C++ initialises them in declaration order, and each dialog is
// built from members above it, so moving one up would hand an unconstructed object to a
// constructor.
class SettingsDialog : public ::testing::Test {
  protected:
    ScriptedPrompter prompter;
    TAddStrDialog addStr{prompter};
    ScriptedFileChooser chooser;
    TKalkMastDialog lengthDialog{prompter};
    TKalibWin kalibWin{lengthDialog};
    TMstDialog mst{prompter, chooser, kalibWin};
    TSetDialog dialog{addStr, mst};

    // Opens the entry dialog with `button` and confirms it with this text.
    void EnterLoad(QPushButton* button, const QString& text) {
        // Queued before the click below, because the click runs the entry dialog to its end. By
        // the time EnterLoad returns the list already shows the new value, so callers can check it
        // at once.
        WhenModal([&, text](QWidget*) {
            addStr.EditStr->setText(text);
            QTest::mouseClick(addStr.ApplyButton, Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void EnterScale(QPushButton* button, const QString& name, const QString& value) {
        WhenModal([&, name, value](QWidget*) {
            mst.EditName->setText(name);
            mst.EditMst->setText(value);
            QTest::mouseClick(mst.ApplyButton, Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Runs the dialog: `steps` act on it while it is open, then it is confirmed or cancelled.
    bool Run(LoadTable& loads, ScaleTable& scales, std::function<void()> steps,
             bool confirm = true) {
        // The steps must leave the dialog open, because the click that ends it comes after them.
        // The tests below get true from Edit after ApplyButton and false after CancelButton.
        WhenModal([&, steps, confirm](QWidget*) {
            steps();
            QTest::mouseClick(confirm ? dialog.ApplyButton : dialog.CancelButton, Qt::LeftButton);
        });
        return dialog.Edit(loads, scales);
    }
    static QStringList Lines(QListWidget* list) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return lines;
    }
};

// Fills the table from slot 0, with count serving as the write position, so it ends as the number
// of values. The selected index counts from 0 and is stored unchecked.
LoadTable Loads(std::initializer_list<float> values, int selected) {
    LoadTable t;
    for (float v : values) t.loads[t.count++] = v;
    t.selectedIndex = selected;
    return t;
}

}  // namespace

TEST_F(SettingsDialog, AnAddedLoadIsSelectedAndCommaOrPointReadTheSame) {
    LoadTable loads = Loads({1, 2}, 1);
    ScaleTable scales;
    ASSERT_TRUE(Run(loads, scales, [&] {
        EnterLoad(dialog.AddStrengh, "0,5");
        EnterLoad(dialog.AddStrengh, "0.098");
        EnterLoad(dialog.AddStrengh, "0,098");
        // The list shows three decimals and a comma, whichever separator was typed.
        EXPECT_EQ(Lines(dialog.PList),
                  (QStringList{"1,000 кгс", "2,000 кгс", "0,500 кгс", "0,098 кгс", "0,098 кгс"}));
        EXPECT_EQ(dialog.PList->currentRow(), 4);
    }));
    EXPECT_EQ(loads.count, 5);
    EXPECT_EQ(loads.selectedIndex, 4);
    // 0.5 has an exact binary form, so it can be compared directly. 0.098 has none, so the next
    // check compares its two spellings with each other instead of with a literal.
    EXPECT_EQ(loads.loads[2], 0.5f);
    EXPECT_EQ(loads.loads[3], loads.loads[4]);
}

TEST_F(SettingsDialog, ATextWithoutANumberIsRefusedAndTheEntryStaysOpen) {
    LoadTable loads;
    ScaleTable scales;
    ASSERT_TRUE(Run(loads, scales, [&] {
        // One handler covers both attempts: the refused text leaves the same entry dialog open,
        // and the second click, with a valid number, closes it.
        WhenModal([&](QWidget* entry) {
            addStr.EditStr->setText("кгс");
            QTest::mouseClick(addStr.ApplyButton, Qt::LeftButton);
            EXPECT_TRUE(entry->isVisible()) << "the entry dialog stays open";
            addStr.EditStr->setText("7");
            QTest::mouseClick(addStr.ApplyButton, Qt::LeftButton);
        });
        QTest::mouseClick(dialog.AddStrengh, Qt::LeftButton);
    }));
    // Exactly one message: the refused text gives it and the accepted 7 adds none. The assertion
    // also guards the indexing that follows.
    ASSERT_EQ(prompter.boxes.size(), 1);
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(prompter.boxes[0].text, "Введите число.");
    EXPECT_EQ(loads.count, 1);
    EXPECT_EQ(loads.loads[0], 7.0f);
}

TEST_F(SettingsDialog, DeletingAndEditingLoads) {
    LoadTable loads = Loads({1, 2, 3}, 0);
    ScaleTable scales;
    ASSERT_TRUE(Run(loads, scales, [&] {
        // Row 0 is selected, so 1 goes and the selection stays at row 0, which now holds 2.
        QTest::mouseClick(dialog.DelStrengh, Qt::LeftButton);
        EXPECT_EQ(Lines(dialog.PList), (QStringList{"2,000 кгс", "3,000 кгс"}));
        EXPECT_EQ(dialog.PList->currentRow(), 0);
        dialog.PList->setCurrentRow(1);
        WhenModal([&](QWidget*) {
            // The entry field is filled with four decimals, while the list shows three.
            EXPECT_EQ(addStr.EditStr->text(), "3,0000");
            addStr.EditStr->setText("2,5");
            QTest::mouseClick(addStr.ApplyButton, Qt::LeftButton);
        });
        QTest::mouseClick(dialog.EditStrengh, Qt::LeftButton);
        EXPECT_EQ(Lines(dialog.PList), (QStringList{"2,000 кгс", "2,500 кгс"}));
    }));
    EXPECT_EQ(loads.count, 2);
    EXPECT_EQ(loads.loads[1], 2.5f);
    // The edited row, not the row selected at the start, is handed back as the selection.
    EXPECT_EQ(loads.selectedIndex, 1);
}

TEST_F(SettingsDialog, ButtonsFollowTheSizeOfTheLists) {
    LoadTable full;
    // 100 loads fill the table: adding is disabled until one is deleted. The steps go from 100 to
    // 99 and back to 100 to see the button change both ways.
    for (int i = 0; i < 100; ++i) full.loads[full.count++] = float(i);
    ScaleTable scales;
    ASSERT_TRUE(Run(full, scales, [&] {
        EXPECT_FALSE(dialog.AddStrengh->isEnabled());
        EXPECT_TRUE(dialog.DelStrengh->isEnabled());
        EXPECT_TRUE(dialog.AddMast->isEnabled());
        // With no scale in the list there is nothing to delete, yet EditMast is expected to stay
        // enabled.
        EXPECT_FALSE(dialog.DelMast->isEnabled());
        EXPECT_TRUE(dialog.EditMast->isEnabled());
        QTest::mouseClick(dialog.DelStrengh, Qt::LeftButton);
        EXPECT_TRUE(dialog.AddStrengh->isEnabled());
        EnterLoad(dialog.AddStrengh, "1000");
        EXPECT_FALSE(dialog.AddStrengh->isEnabled());
    }));
    EXPECT_EQ(full.count, 100);
}

TEST_F(SettingsDialog, ScalesAreListedWithTheirValueAndLongNamesAreCut) {
    LoadTable loads;
    ScaleTable scales;
    const QString longName = QString(60, QChar(0x0416));  // 60 Cyrillic letters
    ASSERT_TRUE(Run(loads, scales, [&] {
        EnterScale(dialog.AddMast, "Объектив 40x", "0,25");
        EnterScale(dialog.AddMast, longName, "1");
        EXPECT_EQ(dialog.MastList->item(0)->text(), "Объектив 40x (1:0,2500 мкм)");
    }));
    ASSERT_EQ(scales.count, 2);
    EXPECT_EQ(scales.entries[0].name, "Объектив 40x");
    EXPECT_EQ(scales.entries[0].micrometresPerPixel, 0.25f);
    // The 60 letters are cut to 51 characters, counted as QChars and not as UTF-8 bytes.
    EXPECT_EQ(scales.entries[1].name, QString(51, QChar(0x0416)));
}

TEST_F(SettingsDialog, CancellingHandsNothingBack) {
    LoadTable loads = Loads({1, 2}, 1);
    ScaleTable scales;
    // Run takes the table by reference, so the state to compare with has to be copied first.
    const LoadTable before = loads;
    EXPECT_FALSE(Run(
        loads, scales,
        [&] {
            EnterLoad(dialog.AddStrengh, "5");
            QTest::mouseClick(dialog.DelStrengh, Qt::LeftButton);
        },
        false));
    EXPECT_EQ(loads.count, before.count);
    EXPECT_EQ(loads.selectedIndex, 1);
    EXPECT_EQ(loads.loads, before.loads);
}

TEST_F(SettingsDialog, EntryFieldsKeepTheirLastText) {
    EXPECT_EQ(addStr.EditStr->text(), "0");
    EXPECT_EQ(mst.EditName->text(), "Масштаб");
    EXPECT_EQ(mst.EditMst->text(), "1");
    EXPECT_EQ(dialog.windowTitle(), "Настройка");
    EXPECT_EQ(addStr.windowTitle(), "Нагрузка");
    EXPECT_EQ(mst.windowTitle(), "Масштаб");
    LoadTable loads;
    ScaleTable scales;
    // The result of Run is of no interest here; the point is that the text typed into the entry
    // field outlives both dialogs.
    Run(loads, scales, [&] { EnterLoad(dialog.AddStrengh, "12,5"); });
    EXPECT_EQ(addStr.EditStr->text(), "12,5");
}

TEST_F(SettingsDialog, TheLoadEntryOpensWithTheFocusInItsFieldEveryTime) {
    LoadTable loads;
    ScaleTable scales;
    QList<bool> focused;
    // Unlike EnterLoad, this notes which widget has the focus before it types or clicks, since the
    // click itself moves the focus.
    const auto enter = [&](const QString& text) {
        WhenModal([&, text](QWidget*) {
            focused << (addStr.focusWidget() == addStr.EditStr);
            addStr.EditStr->setText(text);
            QTest::mouseClick(addStr.ApplyButton, Qt::LeftButton);
        });
        QTest::mouseClick(dialog.AddStrengh, Qt::LeftButton);
    };
    Run(loads, scales, [&] {
        enter("1");  // the click on "Применить" takes the focus from the field
        enter("2");
    });
    EXPECT_EQ(focused, (QList<bool>{true, true}));
}

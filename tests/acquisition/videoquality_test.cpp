/*
 * Drives the TfrmVideoQuality window against a FakeDevice with prepared picture settings and
 * checks both directions: device state filling the rows, and user actions reaching the device. The
 * fake records what is sent in its calls list, which tests clear between steps to look at one
 * action at a time. Mirror switches take another path: the window stores them in
 * Config/Capture.stp and sets them on the engine, and the tests compare the file byte by byte. A
 * temporary folder and a scripted prompter stand in for the program folder and the message boxes.
 */
#include "videoquality.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "fakedevice.h"
#include "scripted.h"
#include "tempappfolder.h"
#include "videograbber.h"
#include "waitfor.h"

namespace {

class PictureControls : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window creates Capture.stp here as soon as it is built, so the folder has to exist
        // before Make is called.
        QDir().mkpath(folder.File("Config"));
        VideoDeviceList list;
        auto fake = std::make_unique<FakeDevice>();
        device = fake.get();
        // Serves as the pattern for the other two settings: gain and exposure are copies with some
        // fields replaced, so both keep the step of 2 and gain also keeps the default of 0.
        SettingState brightness;
        brightness.available = true;
        brightness.autoAvailable = true;
        brightness.min = -10;
        brightness.max = 10;
        brightness.step = 2;
        brightness.defaultValue = 0;
        brightness.value = 4;
        // The kind is part of the key, so a quality and a control with the same index stay
        // separate. Settings left out of the map, such as focus and hue, are the ones the window
        // has to show as not offered.
        device->settings[{int(SettingKind::Quality), vq_Brightness}] = brightness;
        SettingState gain = brightness;
        gain.min = 0;
        gain.max = 100;
        gain.automatic = true;
        gain.value = 30;
        device->settings[{int(SettingKind::Quality), vq_Gain}] = gain;
        SettingState exposure = brightness;
        exposure.min = 1;
        exposure.max = 500;
        exposure.defaultValue = 120;
        exposure.value = 200;
        device->settings[{int(SettingKind::Control), cc_Exposure}] = exposure;
        list.push_back(std::move(fake));
        grabber = std::make_unique<VideoGrabber>(std::move(list));
        grabber->Engine().SetVideoDevice(0);
    }
    // Builds a new window before the assignment destroys the previous one, so a reference from an
    // earlier call is invalid afterwards. The folder and the grabber stay, which lets a second
    // call play the part of a program restart.
    TfrmVideoQuality& Make() {
        window = std::make_unique<TfrmVideoQuality>(grabber->Engine(), folder.Path(), prompter);
        return *window;
    }

    // The order matters on destruction, which runs from the bottom up: the window goes first,
    // while the engine, prompter and folder it was given still exist.
    TempAppFolder folder;
    ScriptedPrompter prompter;
    FakeDevice* device;
    std::unique_ptr<VideoGrabber> grabber;
    std::unique_ptr<TfrmVideoQuality> window;
};

}  // namespace

TEST_F(PictureControls, RowsAreFilledFromTheDeviceWithoutSendingAnything) {
    TfrmVideoQuality& w = Make();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Настройки камеры"));
    // Filling moves the sliders from their initial positions to the device's values; none of these
    // changes may go back to the device as a user's setting.
    w.show();
    EXPECT_TRUE(device->calls.empty());
    // Offered, manual.
    EXPECT_TRUE(w.tbrBrightness->isEnabled());
    EXPECT_TRUE(w.btnBrightness->isEnabled());
    EXPECT_FALSE(w.chkBrightness->isChecked());
    EXPECT_EQ(w.tbrBrightness->minimum(), -10);
    EXPECT_EQ(w.tbrBrightness->maximum(), 10);
    EXPECT_EQ(w.tbrBrightness->tickInterval(), 2);
    EXPECT_EQ(w.tbrBrightness->value(), 4);
    // Offered, automatic: slider and button wait for "Авто" to be cleared.
    EXPECT_TRUE(w.chkGain->isChecked());
    EXPECT_FALSE(w.tbrGain->isEnabled());
    EXPECT_FALSE(w.btnGain->isEnabled());
    EXPECT_EQ(w.tbrGain->value(), 30);
    // Not offered.
    for (auto [slider, check, button] : {std::tuple{w.tbrFocus, w.chkFocus, w.btnFocus},
                                         std::tuple{w.tbrHue, w.chkHue, w.btnHue}}) {
        EXPECT_FALSE(slider->isEnabled());
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), 1);
        EXPECT_EQ(slider->value(), 1);
        EXPECT_EQ(slider->tickInterval(), 0);
        EXPECT_FALSE(check->isEnabled());
        EXPECT_FALSE(check->isChecked());
        EXPECT_FALSE(button->isEnabled());
    }
    // The slots and the tags.
    EXPECT_EQ(w.Slots[vq_Gain].slider, w.tbrGain);
    // Qualities and controls share one array, with the controls starting at slot 9. The tag holds
    // the index without that offset.
    EXPECT_EQ(w.Slots[cc_Exposure + 9].button, w.btnExposure);
    EXPECT_EQ(w.btnExposure->property("tag").toInt(), cc_Exposure);
    EXPECT_EQ(w.chkWhiteBalance->property("tag").toInt(), vq_WhiteBalance);
}

TEST_F(PictureControls, SlidersAutoAndDefaultGoToTheDevice) {
    TfrmVideoQuality& w = Make();
    w.show();
    w.tbrBrightness->setValue(-6);
    // The count is asserted before indexing, and exactly one call shows that a slider move is not
    // sent twice.
    ASSERT_EQ(device->calls.size(), 1u);
    EXPECT_EQ(device->calls[0].kind, SettingKind::Quality);
    EXPECT_EQ(device->calls[0].index, vq_Brightness);
    EXPECT_FALSE(device->calls[0].automatic);
    EXPECT_EQ(device->calls[0].value, -6);

    QTest::mouseClick(w.chkBrightness, Qt::LeftButton);  // "Авто" on: sends the current position
    ASSERT_EQ(device->calls.size(), 2u);
    EXPECT_TRUE(device->calls[1].automatic);
    EXPECT_EQ(device->calls[1].value, -6);
    EXPECT_FALSE(w.tbrBrightness->isEnabled());
    EXPECT_FALSE(w.btnBrightness->isEnabled());
    QTest::mouseClick(w.chkBrightness, Qt::LeftButton);
    EXPECT_TRUE(w.tbrBrightness->isEnabled());
    EXPECT_TRUE(w.btnBrightness->isEnabled());

    // "По умолчанию": the device returns to its default; the slider follows and that change goes
    // out as an ordinary one.
    device->calls.clear();
    // Exposure starts at 200 with a default of 120, so the slider really moves and the second,
    // ordinary call carries 120.
    QTest::mouseClick(w.btnExposure, Qt::LeftButton);
    ASSERT_EQ(device->calls.size(), 2u);
    EXPECT_EQ(device->calls[0].kind, SettingKind::Control);
    EXPECT_TRUE(device->calls[0].toDefault);
    EXPECT_FALSE(device->calls[1].toDefault);
    EXPECT_EQ(device->calls[1].value, 120);
    EXPECT_EQ(w.tbrExposure->value(), 120);

    // Refilling at the next showing sends nothing.
    device->calls.clear();
    w.close();
    w.show();
    EXPECT_TRUE(device->calls.empty());
    EXPECT_EQ(w.tbrExposure->value(), 120);
}

TEST_F(PictureControls, MirrorSwitchesAreStoredAndAppliedAtTheNextStart) {
    {
        TfrmVideoQuality& w = Make();
        // The whole file is 1288 bytes; the vertical switch is byte 0, and toggling it must leave
        // the other 1287 unchanged.
        QByteArray zero(1288, '\0');
        EXPECT_EQ(folder.Read("Config/Capture.stp"), zero);  // created when missing
        w.show();
        w.FlipVert->click();
        EXPECT_TRUE(grabber->Engine().VideoProcessingTopDown());
        QByteArray expected = zero;
        expected[0] = 1;
        EXPECT_EQ(folder.Read("Config/Capture.stp"), expected);
        w.close();
        EXPECT_EQ(folder.Read("Config/Capture.stp"), expected);
    }
    // The next program start: a new grabber is mirrored before any window is shown.
    grabber->Engine().SetVideoProcessingTopDown(false);
    // The engine's flag was cleared just before, so finding it set again shows that the
    // constructor took it from the file.
    TfrmVideoQuality& again = Make();
    EXPECT_TRUE(again.FlipVert->isChecked());
    EXPECT_FALSE(again.FlipHor->isChecked());
    EXPECT_TRUE(grabber->Engine().VideoProcessingTopDown());
    ASSERT_TRUE(grabber->Engine().Start());
    ASSERT_TRUE(WaitFor([&] { return grabber->FramesShown() > 0; }));
    // The vertical flip alone moves row 0 to row 239 and leaves the column, so the green corner
    // appears at the bottom left.
    EXPECT_EQ(grabber->LastFrame().pixel(0, 239), qRgb(0, 255, 0));
    grabber->Engine().Stop();

    // A file that cannot be written is told, naming it.
    QDir(folder.File("Config")).removeRecursively();
    // With the folder gone the write fails, and exactly one message is expected for one click.
    again.FlipHor->click();
    ASSERT_EQ(prompter.boxes.size(), 1);
    EXPECT_EQ(prompter.boxes[0].caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(prompter.boxes[0].text.contains("Capture.stp"));
}

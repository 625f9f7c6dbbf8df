// What the stage controllers hand over: the states (position, temperature, voltage, running,
// limit switches, the tester's busy signal) and modes the driver fills in, read by the motion
// primitives, the health check, the tester handshake, the calibration and the centring.
//
// Input: one byte choosing the controller count and the operation; then every call of the driver
// and every message box takes its answer from the bytes that follow. When they run out the driver
// fails every call (a state of zeros) and every box is answered No, so each wait ends.
#include <cstring>

#include "fuzzinput.h"
#include "stagecontroller.h"
#include "stagehealth.h"

namespace {

const uint8_t* gData = nullptr;
size_t gSize = 0;

bool Take(void* out, size_t n) {
    if (gSize < n) {
        gSize = 0;
        return false;
    }
    std::memcpy(out, gData, n);
    gData += n;
    gSize -= n;
    return true;
}

uint32_t Init(UsmcDeviceList* list) {
    uint8_t count = 0;
    if (!Take(&count, 1)) return 1;
    list->DeviceCount = count % 5;
    return 0;
}

uint32_t GetState(uint32_t, UsmcState* state) {
    struct {
        int32_t position;
        float temperature;
        float voltage;
        uint8_t flags;
    } __attribute__((packed)) read;
    if (!Take(&read, sizeof read)) return 1;
    state->CurrentPosition = read.position;
    state->Temperature = read.temperature;
    state->Voltage = read.voltage;
    state->Running = UsmcBool(read.flags & 1);
    state->SyncInput = UsmcBool(read.flags & 2);
    state->Limit1 = UsmcBool(read.flags & 4);
    state->Limit2 = UsmcBool(read.flags & 8);
    return 0;
}

uint32_t GetMode(uint32_t, UsmcMode* mode) {
    uint8_t word = 0;
    if (!Take(&word, 1)) return 1;
    std::memset(mode, word & 1 ? 0xFF : 0, sizeof *mode);
    return word & 2 ? 1 : 0;
}

uint32_t Accept(uint32_t) { return 0; }
uint32_t AcceptMode(uint32_t, UsmcMode*) { return 0; }
uint32_t AcceptPosition(uint32_t, int32_t) { return 0; }
uint32_t AcceptStart(uint32_t, int32_t, float*, UsmcStartParameters*) { return 0; }

// No real pauses: the clock moves on by each pause and by a second at every look, so that every
// timeout comes within a few dozen looks.
class FuzzHost : public StageHost {
  public:
    void SleepMs(int ms) override { now_ += ms; }
    int64_t ElapsedMs() override { return now_ += 1000; }
    Prompter::Button ShowMessage(uint32_t, const QString&, const QString&, Prompter::Icon,
                                 Prompter::Buttons) override {
        uint8_t answer = 0;
        return Take(&answer, 1) && (answer & 1) ? Prompter::Yes : Prompter::No;
    }

  private:
    int64_t now_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t choice = fuzz::TakeByte(data, size);
    gData = data;
    gSize = size;
    FuzzHost host;
    // No Stage.ini in the scratch folder: the hardware takes its defaults.
    StageController stage(host, fuzz::ScratchPath(QStringLiteral("-stage/")));
    stage.Standa = std::make_unique<TStandaSV>(QStringLiteral("/nonexistent"),
                                               QStringLiteral("no-such-driver.dll"));
    TStandaSV& driver = *stage.Standa;
    driver.USMC_Init = Init;
    driver.USMC_GetState = GetState;
    driver.USMC_GetMode = GetMode;
    driver.USMC_SetMode = AcceptMode;
    driver.USMC_Start = AcceptStart;
    driver.USMC_Stop = Accept;
    driver.USMC_SetCurrentPosition = AcceptPosition;
    if (!stage.ReadStageConfig()) return 0;
    const int controller = choice % 4 == 3 ? -1 : choice % 4;
    switch ((choice >> 2) % 6) {
        case 0:
            for (int c = -1; c < 4; ++c) {
                stage.PositionUm(c);
                stage.IsMoving(c);
            }
            break;
        case 1: {
            double um = 0;
            Take(&um, sizeof um);
            stage.MoveBy(controller, um);
            stage.MoveTo(controller, um);
            break;
        }
        case 2:
            CheckControllers(stage);
            break;
        case 3:
            TriggerIndentation(stage, controller);
            break;
        case 4:
            stage.CalibrateStage();
            break;
        case 5:
            stage.CentreAxes();
            break;
    }
    return 0;
}

// Stage.ini: the hardware and wizard keys, the values computed from them, and a rewrite.
#include "fuzzinput.h"
#include "stageconfig.h"
#include "stageini.h"
#include "stageunits.h"
#include "wizardlogic.h"

// One ini object is read, changed and serialised, so the final parse takes the writer's own output
// and not the fuzzed bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StageIni ini = StageIni::FromBytes(fuzz::Bytes(data, size));
    const StageHardware hardware = ReadStageHardware(ini);
    WizardSettings settings = ReadWizardSettings(ini);
    for (const AxisHardware& axis : hardware.Axes) {
        MicrostepsFromUm(1000.0 * axis.Travel, axis.Step);
        UmFromMicrosteps(hardware.BacklashX, axis.Step);
    }
    LayOutMatrix(400, 300, settings.X, settings.Y);
    LastIndentationUm(settings.X, 0);
    LastIndentationUm(settings.Y, 0);
    // With a fixed step count on X, the rewrite stores a value that need not match the one read.
    settings.X.Steps = 5;
    WriteWizardSettings(ini, settings);
    StageIni::FromBytes(ini.ToBytes());
    return 0;
}

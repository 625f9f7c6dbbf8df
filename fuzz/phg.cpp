// Group files (.phg): decoded, added to the comparison and shown in its table and chart.
#include "fuzzinput.h"
#include "groopcompare.h"
#include "grouprecord.h"
#include "groupsview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = fuzz::ScratchPath(QStringLiteral(".phg"));
    const QByteArray bytes = fuzz::Bytes(data, size);
    if (auto decoded = DecodeGroupFile(bytes)) {
        if (decoded->group.PointCount() > decoded->declaredPoints) __builtin_trap();
        EncodeGroupFile(decoded->group);
    }
    if (!fuzz::WriteScratch(path, bytes)) return 0;
    GroopCompare groups;
    groups.LoadGroupFile(path);
    groups.LoadGroupFile(path);
    BuildGroupTable(groups);
    BuildGroupSeries(groups);
    GroupControlsFor(groups);
    return 0;
}

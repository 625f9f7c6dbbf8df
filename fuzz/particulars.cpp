// Config/Particulars.txt: the particulars read, written back and read again, and put into a journal
// line with an image path of whatever the input holds.
#include "particulars.h"

#include "fuzzinput.h"
#include "journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    const TestParticulars read = ParseParticulars(bytes);
    for (const QString* field :
         {&read.specimen, &read.material, &read.customer, &read.operatorName})
        if (field->size() > kMaxParticularLength) __builtin_trap();
    // What was read is what the file then holds.
    if (ParseParticulars(ParticularsText(read)) != read) __builtin_trap();
    JournalEntry entry;
    entry.particulars = read;
    entry.imageFile = QString::fromUtf8(bytes);
    entry.scaleName = read.material;
    const QByteArray line = JournalLine(1, entry, RecordFingerprint("abcd", 4));
    // Every line written is one the journal takes back.
    if (line.size() > kJournalLineLimit || line.count('\n') != 1 || !line.endsWith('\n'))
        __builtin_trap();
    return 0;
}

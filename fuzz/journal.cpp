// A method's journal beside its database: the lines matched to the records, the fields, places and
// particulars shown for them.
//
// Input: one byte choosing the method and the number of records (the database is that many
// records from the bytes that follow, zeros where they run out); the rest is the journal.
#include "journal.h"

#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t choice = fuzz::TakeByte(data, size);
    const IndenterKind kind = static_cast<IndenterKind>(choice % 5 + 1);
    const int recordSize = RecordSize(kind);
    const qsizetype records = choice / 5;
    QByteArray database = fuzz::Bytes(data, std::min<size_t>(size, size_t(records * recordSize)));
    database.resize(records * recordSize, '\0');
    const QByteArray journal = fuzz::Bytes(data, size);
    const JournalMatch match = MatchJournal(kind, database, journal);
    if (match.lineOf.size() > size_t(records)) __builtin_trap();
    const JournalDetails details = DetailsOf(kind, match);
    if (details.rows.size() != size_t(records)) __builtin_trap();
    for (size_t r = 0; r < size_t(records); ++r) {
        ShownJournalText(kind, match, r);
        JournalParticulars(match, r);
    }
    return 0;
}

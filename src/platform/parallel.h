#pragma once

#include <functional>

// Work cut into parts that do not depend on each other, done on the calling thread and on idle
// threads of the global pool at once. The calling thread takes parts too, and any part that no
// pool thread has begun when it runs out is done there: a busy pool only makes it slower, never
// stalls it. Returns when every part is done; when parts throw, every other part still runs to its
// end and the first exception is then thrown to the caller.
void ForEachPart(int parts, const std::function<void(int part)>& work);

// How many parts are worth cutting work of `items` items into, at least `perPart` items each: one
// for every processor the machine has, or fewer for small work; at least one.
int PartsFor(long long items, long long perPart);

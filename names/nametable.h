// Name table: interns names so that equal names share one stored copy and
// compare by pointer. Stored copies and entries live in arena pool 0.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr std::uint32_t kNameBuckets = 1024;  // buckets of a new table

void nameInit();
const char* nameIntern(const char* text);
const char* nameInternN(const char* bytes, std::size_t length);
// Decimal text of a signed value, interned.
const char* nameNumber(std::int32_t value);
// Concatenation of two texts, interned (scratch in pool 2).
const char* nameConcat(const char* first, const char* second);

// The hash of a counted byte string. The table starts with kNameBuckets
// buckets and grows with the number of names.
std::uint32_t nameHash(const char* bytes, std::size_t length);

#pragma once

#include <cstdint>

// Process-wide book of the IDs of live engine objects.
//
// IDs made for new objects are odd and at least 2^31: the scene files of the
// original tool carry 32-bit heap addresses, which are aligned and below
// 2 GiB, so no loaded ID from them can equal a made one. A made ID also skips
// every ID a live object holds, loaded ones included.
std::uint32_t TsgAcquireObjectId();
// An object's ID changes from uOld to uNew (a load restoring a saved ID).
void TsgChangeObjectId(std::uint32_t uOld, std::uint32_t uNew);
void TsgReleaseObjectId(std::uint32_t uId);
// Whether some live object holds the ID.
bool TsgIsObjectIdInUse(std::uint32_t uId);
// Number of live engine objects.
int TsgGetLiveObjectCount();

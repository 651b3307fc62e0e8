#pragma once
// The program's allocations through operator new that are not yet freed: the
// random ownership sequences require none left after their final releases,
// in every build, the ones without a leak checker too. A program that calls
// this links counted_allocations.cpp, which replaces operator new and
// delete with counting ones.
namespace counted_allocations {

long outstanding();

}  // namespace counted_allocations

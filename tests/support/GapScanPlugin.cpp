// A plug-in library of the kind the security analysis loads from the program
// folder, for tests: it reports the count the test puts into
// VERIDON_FIXTURE_HOLES. Built a second time without its export.
#include <cstdint>
#include <cstdlib>

#ifdef VERIDON_FIXTURE_WITHOUT_EXPORT
#define VERIDON_HOLES_EXPORT OtherFunction
#else
#define VERIDON_HOLES_EXPORT GetHolesCount
#endif

extern "C" __attribute__((visibility("default"))) std::int32_t VERIDON_HOLES_EXPORT()
{
    const char* holes = std::getenv("VERIDON_FIXTURE_HOLES");
    return holes ? std::int32_t(std::atoi(holes)) : -1;
}

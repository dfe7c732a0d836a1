// Placeholder plug-in: the library exists for the family's installers and
// exports nothing.
namespace {
[[maybe_unused]] constexpr int nGeneTurnReserved = 0;
}

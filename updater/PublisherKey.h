#pragma once

#include <QByteArray>

// The publisher's public key built into OrvaUpGrade: the only key a release statement is
// checked with. It is given when the updater is built (the CMake option ORVA_UPDATE_PUBLIC_KEY)
// and nothing at run time can change or supply it, least of all a file the user can write.
// Each program links one definition: OrvaUpGrade the option's key, the tests a key of their own.
namespace PublisherKey {

// The 32-byte key; empty when the updater was built without one, and then it installs nothing.
QByteArray builtIn();

} // namespace PublisherKey

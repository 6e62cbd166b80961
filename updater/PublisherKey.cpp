#include "PublisherKey.h"

#include "ReleaseSignature.h"

// The tests' variant names a header generated in the build tree with their own key.
#ifdef ORVA_PUBLISHER_KEY_HEADER
#include ORVA_PUBLISHER_KEY_HEADER
#endif

#ifndef ORVA_UPDATE_PUBLIC_KEY
#define ORVA_UPDATE_PUBLIC_KEY ""
#endif

namespace PublisherKey {

QByteArray builtIn()
{
    const QByteArray text(ORVA_UPDATE_PUBLIC_KEY);
    if (text.isEmpty())
        return {};
    // CMake checks the option's form; a key that still does not decode is no key to trust.
    return ReleaseSignature::decode(text, ReleaseSignature::publicKeyBytes).value_or(QByteArray());
}

} // namespace PublisherKey

#pragma once

namespace velmor {

// What a call that needs the signed-in user's ID token fails with when none can be had (the
// held token has expired and the authentication service cannot renew it now, or it refused
// the user): such a call is never sent without a token, where the service would answer with
// its own refusal instead. Plain text, for the Qt-free database client too.
inline constexpr char authenticationRequiredMessage[] = "Authentication required. Please sign in again.";

} // namespace velmor

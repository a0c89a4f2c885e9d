#pragma once
// What a typed password may be, and the password change of an operator
// whose lease ran out.  Widget-free.
//
// A password travels unescaped inside double quotes, so a password holding
// a double quote, "|" or "\" would break its request; the rule "letters and
// digits only" keeps every such character out, and one box per offending
// character tells the operator which.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/link/containers.h"
#include "client/link/session.h"

namespace cv::client {

inline constexpr std::u16string_view kAlphaNumericOnly = u"The Password may only contain alpha-numeric characters";
inline constexpr std::u16string_view kPasswordTooShot = u"Err(140) Password too shot";
inline constexpr std::u16string_view kPasswordMinimum = u"The Password must contain at least 4 characters";
inline constexpr std::u16string_view kPasswordsDiffer = u"The passwords do not match";
inline constexpr std::u16string_view kPasswordUsed = u"Err(139) Password already used";
inline constexpr std::u16string_view kPasswordChanged = u"The password has changed";
inline constexpr std::u16string_view kPasswordExpiredText =
    u"Your password has expired please enter a new password.";

bool isAlphaNumeric(char16_t c);
// The characters of text that are no ASCII letter or digit, in order.
std::u16string nonAlphaNumerics(std::u16string_view text);
// A stored password verifier: "$" and nine more characters.  No typed
// password is one: "$" is no letter or digit.
bool isPasswordVerifier(std::u16string_view text);

// The boxes shown on leaving a password edit: one per offending character;
// when there is none and the text holds 1 to 3 characters, the length box
// (tooShortText: "Err(140) Password too shot" for the new password of the
// password change, kPasswordMinimum elsewhere).
std::vector<std::u16string> passwordLeaveMessages(std::u16string_view text, std::u16string_view tooShortText);

// "OK" of the password change, before any request.
struct PasswordChangeCheck {
    std::vector<std::u16string> messages;  // error boxes, in order
    bool send = false;                     // else the focus goes to the new password
};
// currentStored is column 2 of the operator's row: compared only when it
// holds a plain password (administrators' lists carry a verifier, everyone
// else's a blank; then the server's history check decides).
PasswordChangeCheck checkPasswordChange(std::u16string_view newPassword, std::u16string_view reentered,
                                        std::u16string_view currentStored);
// The operator's row of the user list (the last with that ID, case ignored);
// nullopt when there is none.
std::optional<TStringArray> ownUserRow(const TStringArray2D &users, std::u16string_view userId);
// The "UCH" record: the operator's ID and new password, everything else as
// the row holds it (the server accepts one's own password change only with
// every other field unchanged).
UserRecStruct passwordChangeRecord(const TStringArray &row, std::u16string_view userId,
                                   std::u16string_view newPassword);

}  // namespace cv::client

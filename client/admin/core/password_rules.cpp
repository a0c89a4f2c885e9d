/*
 * Applies the password rules of the user windows: only ASCII letters and digits are allowed. A
 * change is checked against its re-entry and the stored value before a change record is built from
 * the user's own row.
 */
#include "client/admin/core/password_rules.h"

#include "client/admin/core/user_list.h"

namespace cv::client {

bool isAlphaNumeric(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

std::u16string nonAlphaNumerics(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text)
        if (!isAlphaNumeric(c)) out += c;
    return out;
}

bool isPasswordVerifier(std::u16string_view text) { return text.size() == 10 && text[0] == u'$'; }

// Adds one kAlphaNumericOnly per offending character, so "a#b!" gives two messages. tooShortText
// is added only when there are none and the text has one to three characters; empty text gives
// nothing.
std::vector<std::u16string> passwordLeaveMessages(std::u16string_view text, std::u16string_view tooShortText) {
    std::vector<std::u16string> out(nonAlphaNumerics(text).size(), std::u16string(kAlphaNumericOnly));
    if (out.empty() && !text.empty() && text.size() < 4) out.emplace_back(tooShortText);
    return out;
}

PasswordChangeCheck checkPasswordChange(std::u16string_view newPassword, std::u16string_view reentered,
                                        std::u16string_view currentStored) {
    PasswordChangeCheck r;
    if (newPassword != reentered) {
        r.messages.emplace_back(kPasswordsDiffer);
        return r;
    }
    // A stored verifier is never compared with the new text, so reuse is caught only against a
    // plain stored password.
    bool plainCurrent = !currentStored.empty() && !isPasswordVerifier(currentStored);
    if (plainCurrent && newPassword == currentStored) {
        r.messages.emplace_back(kPasswordUsed);
        return r;
    }
    // When either entry is empty, no message is given and send stays false.
    if (newPassword.empty() || reentered.empty()) return r;
    // "OK" can be pressed without leaving the edit: the character rule
    // holds here too, before anything is sent.
    r.messages.assign(nonAlphaNumerics(newPassword).size(), std::u16string(kAlphaNumericOnly));
    r.send = r.messages.empty();
    return r;
}

std::optional<TStringArray> ownUserRow(const TStringArray2D &users, std::u16string_view userId) {
    const TStringArray *row = lastUserRow(users, userId);
    return row ? std::optional<TStringArray>(*row) : std::nullopt;
}

UserRecStruct passwordChangeRecord(const TStringArray &row, std::u16string_view userId,
                                   std::u16string_view newPassword) {
    UserRecStruct rec = userRecordOf(row);
    rec.UserID = std::u16string(userId);
    rec.UserPassword = std::u16string(newPassword);
    return rec;
}

}  // namespace cv::client

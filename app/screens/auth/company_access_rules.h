#pragma once

// Rules of the join-a-company screen: the order of the company's branches, the branch
// preset, the request form's checks, the reason-code messages, the bodies sent to the
// "access-request" function and the back road between the screen's steps.

#include "app/utils/json.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace app {

// The ten positions, in menu order; the English value is what is sent.
const QStringList& joinPositions();

// The branch list of a lookup answer: every record entry copied, other entries
// skipped, suggested ones first, then the rest, then back offices (a suggested office
// counts as suggested); each group by name in plain character-code order.
Rows sortJoinBranches(const Json& branches);
// The id of the one suggested branch; nothing when none or several are suggested.
std::optional<QString> presetJoinBranch(const Rows& sorted);
// The menu text of a branch: its name, or for an office the name, " · " and the
// translated word "office".
QString joinBranchLabel(const Json& branch, const QString& officeWord);

// The number of digits 0-9 in the text.
int digitCount(const QString& text);
// Whether the whole e-mail matches the address pattern of the request form.
bool isJoinEmail(const QString& trimmedEmail);

// The reason code of the first failed check of the request form, or nothing.
std::optional<QString> joinFormReason(const QString& fullName, const QString& email, const QString& phone,
                                      const std::optional<QString>& branchId,
                                      const std::optional<QString>& position);

// The English message of a reason code (the screen translates it).
QString accessReasonMessage(const QString& reason);
// The reason of a refused answer: "" when the answer is accepted (a record whose "ok"
// is exactly true); otherwise its "reason" text, or "" for none.
bool accessAccepted(const std::optional<Json>& answer);
QString accessRefusalReason(const std::optional<Json>& answer);

// Bodies of the "access-request" function, keys in the order the function expects.
Json accessLookupBody(const QString& name);
Json accessSendOtpBody(const QString& tenantId, const QString& phone, const QString& purpose);
Json accessSubmitBody(const QString& tenantId, const QString& phone, const QString& code,
                      const QString& fullName, const QString& email, const QString& branchId,
                      const QString& position, const QString& employeeCode, const Json& alias);
Json accessStatusBody(const QString& tenantId, const QString& phone, const QString& code);

// The step one back from `step`; "" from "find" (the screen is left).
QString joinBackStep(const QString& step);

// The logo stand-in: the first character of the name in upper case, or "?".
QString companyInitial(const QString& name);
// The address the company's logo is fetched from: the answer's "logo_url" when it is an
// https address with a host (the answer comes before sign-in, from anyone); nothing for
// plain http or any other address, and the initial stands in.
std::optional<QUrl> companyLogoLink(const QString& address);

// A status answer's kind: "approved", "rejected", "expired" or "waiting".
QString joinStatusKind(const Json& statusAnswer);

} // namespace app

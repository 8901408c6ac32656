#pragma once

namespace vorrabine {

class LinkRecord;

// Asks the user for new credentials when a server or proxy refuses the ones sent (401 or
// 407). The window implements it; a headless run has none and the record fails.
class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;
    // True when the user entered new credentials and the request should be sent again.
    [[nodiscard]] virtual bool askAgain(const LinkRecord& record, int status) = 0;
};

} // namespace vorrabine

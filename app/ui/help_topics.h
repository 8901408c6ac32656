#pragma once

#include <QUrl>

namespace vorrabine {

// The help topic of a help context (its low 16 bits); 0: the default topic.
int HelpTopicNumber(int context);
// The page of that topic, ready for the desktop's browser.
QUrl HelpTopicUrl(int context);

} // namespace vorrabine

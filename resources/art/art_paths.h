#pragma once

#include <QString>

namespace vorrabine {

// The resource path of an icon of the program: ":/icons/<name>.svg".
QString ArtIconPath(const char* name);

// The resource path of a help topic's page (":/help/topic-N.html"); the default page
// (":/help/index.html") for topic 0 and for every topic that has no page of its own.
QString HelpTopicPage(int topic);

} // namespace vorrabine

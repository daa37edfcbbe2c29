#pragma once

#include "layouts/QYRuleMatcher.h"

#include <QJsonArray>
#include <optional>

// The matcher of the rules matched last, kept while the same rules come back:
// a restore for each launched application matches against the same layout,
// and making a matcher (reading every rule, compiling its patterns) costs
// more than matching one application's windows. Rules are compared by
// content, which costs next to nothing while they share the layout's data.
// Not locked: its owner uses it from one thread at a time.
class QYRuleMatcherCache {
  public:
    const QYRuleMatcher &matcher(const QJsonArray &rules);

  private:
    std::optional<QYRuleMatcher> matcher_;
};

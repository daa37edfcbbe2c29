/*
 * Holds one matcher and rebuilds it in place when the rules differ, which ends references returned
 * earlier.
 */
#include "layouts/QYRuleMatcherCache.h"

const QYRuleMatcher &QYRuleMatcherCache::matcher(const QJsonArray &rules) {
    if (!matcher_ || matcher_->rules() != rules)
        matcher_.emplace(rules);
    return *matcher_;
}

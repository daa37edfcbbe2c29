#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>

// Tables of validation cases for settings documents: each case changes a
// fresh copy of the defaults and says whether the validator must accept it.

using LYDocumentChange = std::function<void(QJsonObject &)>;

// Sets key to value; QJsonValue::Undefined removes it.
inline LYDocumentChange LYSetKey(const char *key, const QJsonValue &value) {
    return [key, value](QJsonObject &d) { value.isUndefined() ? void(d.remove(key)) : void(d[key] = value); };
}

// The same inside the nested object under object.
inline LYDocumentChange LYSetKeyIn(const char *object, const char *key, const QJsonValue &value) {
    return [=](QJsonObject &d) {
        QJsonObject inner = d.value(object).toObject();
        LYSetKey(key, value)(inner);
        d[object] = inner;
    };
}

struct LYValidityCase {
    const char *name;
    LYDocumentChange change;
    bool valid;
};

inline void LYExpectValidity(const QJsonObject &defaults, bool (*validator)(const QJsonValue &),
                             std::initializer_list<LYValidityCase> cases) {
    EXPECT_TRUE(validator(defaults));
    for (const LYValidityCase &c : cases) {
        QJsonObject document = defaults;
        c.change(document);
        EXPECT_EQ(validator(document), c.valid) << c.name;
    }
}

/*
 * Keeps the tree of named components: one with an owner enters the owner's list when constructed
 * and leaves it when destroyed. The list is for lookup and does not control lifetime, so an owner
 * going away just clears the links to itself. Names are mirrored into the QObject, and string
 * properties start here with Name.
 */
#include "platform/forms/component.h"

#include "platform/forms/forms.h"

#include <algorithm>

TComponent::TComponent(QObject* self, TComponent* owner, const QString& name)
    : self_(self), owner_(owner), name_(name) {
  if (self_) self_->setObjectName(name);
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  // Owned components that outlive this one (Qt deletes child widgets after this base is
  // gone) must not call back into it.
  for (TComponent* c : components_) c->owner_ = nullptr;
  if (owner_) std::erase(owner_->components_, this);
}

void TComponent::SetName(const QString& name) {
  name_ = name;
  if (self_) self_->setObjectName(name);
}

TComponent* TComponent::FindComponent(const QString& name) const {
  // With duplicate names, the one created first is found.
  for (TComponent* c : components_)
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

bool TComponent::SetStrProp(const QString& prop, const QString& value) {
  if (SameText(prop, QStringLiteral("Name"))) {
    SetName(value);
    return true;
  }
  return false;
}

std::optional<QString> TComponent::GetStrProp(const QString& prop) const {
  if (SameText(prop, QStringLiteral("Name"))) return name_;
  // No value means no such property, which keeps it apart from one that is empty.
  return std::nullopt;
}

TForm* OwnerForm(const TComponent* component) {
  for (const TComponent* c = component; c; c = c->Owner())
    if (auto* f = dynamic_cast<TForm*>(const_cast<TComponent*>(c))) return f;
  return nullptr;
}

namespace {
constexpr const char* kDataProperty = "lumerelData";
}

void MarkAsData(TComponent* component) {
  if (component) component->Object()->setProperty(kDataProperty, true);
}

bool IsMarkedAsData(const TComponent* component) {
  // A property that was never set reads as false.
  return component && component->Object()->property(kDataProperty).toBool();
}

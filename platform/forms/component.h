// TComponent: the name, tag and owner that every window part carries, and the list of
// components a window owns in the order they were created. The language files address
// window parts as "<window>.<component>.<property>", so a translator walks a window's
// components by name and sets string properties through SetStrProp.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The handler type of most events; the sender is the component that fired.
using TNotifyEvent = std::function<void(QObject* sender)>;

// Detaches a handler for the lifetime of this object and puts it back afterwards. Setting a
// value from code fires the same handler a user's change fires; a window's set-up uses this
// to give a control its start value without what the handler does to other controls.
class DetachedHandler {
public:
  explicit DetachedHandler(TNotifyEvent& slot) : slot_(slot), saved_(std::exchange(slot, nullptr)) {}
  ~DetachedHandler() { slot_ = std::move(saved_); }
  DetachedHandler(const DetachedHandler&) = delete;
  DetachedHandler& operator=(const DetachedHandler&) = delete;

private:
  TNotifyEvent& slot_;
  TNotifyEvent saved_;
};

class TComponent {
public:
  // self is the QObject this component is (its objectName follows Name); owner may be null.
  TComponent(QObject* self, TComponent* owner, const QString& name);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const QString& Name() const { return name_; }
  void SetName(const QString& name);
  TComponent* Owner() const { return owner_; }
  QObject* Object() const { return self_; }

  int Tag = 0;

  // Owned components in creation order.
  int ComponentCount() const { return int(components_.size()); }
  TComponent* Components(int index) const { return components_.at(std::size_t(index)); }
  const std::vector<TComponent*>& ComponentList() const { return components_; }
  // The owned component of that name (case-insensitive), or null.
  TComponent* FindComponent(const QString& name) const;

  // String properties by name ("Caption", "Hint", "Text", ...), case-insensitive.
  // SetStrProp returns false (and changes nothing) when the component has no such property.
  virtual bool SetStrProp(const QString& prop, const QString& value);
  virtual std::optional<QString> GetStrProp(const QString& prop) const;
  bool HasStrProp(const QString& prop) const { return GetStrProp(prop).has_value(); }

private:
  QObject* self_;
  TComponent* owner_;
  QString name_;
  std::vector<TComponent*> components_;
};

// The nearest owner of a component that is a window (the component itself when it is one).
class TForm;
TForm* OwnerForm(const TComponent* component);

// Marks a component that holds data rather than text (a hidden list, a number box): the
// language files leave it alone.
void MarkAsData(TComponent* component);
bool IsMarkedAsData(const TComponent* component);

inline bool SameText(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

/*
 * Lets assistive technology see the checkable entries of a QMenu as check boxes or radio buttons
 * it can read and toggle. Once the factory at the end is installed, Qt calls it when an object's
 * accessible interface is asked for, and it wraps a fitting action together with its menu. The
 * wrapper stores no state of its own: name, place, role and state are read from the two on each
 * query, and a toggle goes back through the action.
 */
#include "menu_item_accessible.h"

#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QWindow>

namespace {

// "Name notes with &flats" as said: "Name notes with flats".
QString WithoutAccessKey(QString text) {
  // A doubled ampersand stands for a literal one, so it is set aside before the single ones go:
  // "R&&D &log" becomes "R\x01D &log", then "R\x01D log", then "R&D log".
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove('&');
  text.replace('\x01', '&');
  return text;
}

class MenuToggleAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  MenuToggleAccessible(QAction* action, QMenu* menu) : action_(action), menu_(menu) {}

  bool isValid() const override { return !action_.isNull() && !menu_.isNull(); }
  QObject* object() const override { return action_.data(); }
  QWindow* window() const override {
    return menu_.isNull() ? nullptr : menu_->windowHandle();
  }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return menu_.isNull() ? nullptr : QAccessible::queryAccessibleInterface(menu_.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name) return WithoutAccessKey(action_->text());
    if (t == QAccessible::Accelerator) {
      const QKeySequence mnemonic = QKeySequence::mnemonic(action_->text());
      return mnemonic.toString(QKeySequence::NativeText);
    }
    if (t == QAccessible::Description) return action_->statusTip();
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    // actionGeometry() is relative to the menu, while accessibility clients expect screen
    // coordinates.
    const QRect place = menu_->actionGeometry(action_.data());
    return QRect(menu_->mapToGlobal(place.topLeft()), place.size());
  }
  // One of a group is a radio button, a toggle on its own a check box.
  QAccessible::Role role() const override {
    // A group that isn't exclusive lets several entries be checked at once, so its members stay
    // check boxes.
    const bool one_of_many = isValid() && action_->actionGroup() != nullptr &&
                             action_->actionGroup()->isExclusive();
    return one_of_many ? QAccessible::RadioButton : QAccessible::CheckBox;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.checkable = true;
    state.checked = action_->isChecked();
    state.focusable = true;
    state.focused = menu_->activeAction() == action_.data();
    state.disabled = !action_->isEnabled();
    state.invisible = !menu_->isVisible() || !action_->isVisible();
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast must come before the conversion to void*: the action interface is a second base, at
    // another address than the object's start.
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  QStringList actionNames() const override { return {toggleAction()}; }
  void doAction(const QString& name) override {
    // trigger() takes the same path as a click, so the handlers connected to the action run too.
    if (isValid() && action_->isEnabled() && name == toggleAction()) action_->trigger();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Both pointers turn null when their object is destroyed, which an interface may outlive; hence
  // the isValid() checks.
  QPointer<QAction> action_;
  QPointer<QMenu> menu_;
};

// A null result leaves the object to Qt's other factories. The menu is found as the action's
// parent, so a checkable action owned by anything else isn't wrapped.
QAccessibleInterface* MenuToggle(const QString&, QObject* object) {
  auto* action = qobject_cast<QAction*>(object);
  if (action == nullptr || !action->isCheckable()) return nullptr;
  auto* menu = qobject_cast<QMenu*>(action->parent());
  if (menu == nullptr) return nullptr;
  return new MenuToggleAccessible(action, menu);
}

}  // namespace

void ProvideAccessibleMenuToggles() {
  // The static's initialiser runs on the first call only, so repeated calls are harmless.
  static const bool installed = [] {
    QAccessible::installFactory(MenuToggle);
    return true;
  }();
  (void)installed;
}

// A toggle in a menu as a screen reader should hear it: checkable, and checked or not. Qt's own
// menu items tell a screen reader only that a checked one is checked, so an unchecked toggle reads
// as a plain entry. Entries that cannot be checked keep Qt's own interface.
#pragma once

// Makes the interface of every checkable menu entry from then on; once is enough.
void ProvideAccessibleMenuToggles();

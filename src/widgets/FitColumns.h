#pragma once
// Lists whose columns are as wide as their content, as far as the list's width allows.
class QTreeWidget;

// Sizes a list's columns to their content (header included); when the content is wider than
// the list, each column gets a share of the width in proportion to its content. The last
// column takes what is left.
void FitColumns(QTreeWidget* list);
// The same again whenever the list's width changes.
void KeepColumnsFitted(QTreeWidget* list);

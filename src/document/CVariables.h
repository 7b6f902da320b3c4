#pragma once
// The command language's variable table, held by the document (not stored).
// Filled in by the command language.
class CVariables {
 public:
  CVariables() = default;
};

// The driver's part of a PrintTicket as plain data: which features the
// plug-in owns, the one option each selects, the scored properties those
// options carry and the root parameter values, in the order the ticket
// carries them. The DEVMODE writers build a plan; the document writer turns
// it into elements, and the DEVMODE readers read a plan (or a ticket seen
// through the same view) back. Keeping the decisions apart from the XML lets
// each be tested on its own.
#pragma once

#include "conversion_model.h"

#include <keyword_table.h>
#include <private_devmode.h>

#include <win/devmode.h>
#include <win/errors.h>

#include <string>
#include <vector>

enum class XsdType { Integer, String };

struct PlannedScoredProperty {
  const KeywordEntry* name;
  XsdType type;
  std::u16string value;             // used when parameter is null
  const KeywordEntry* parameter;    // a ParameterRef to this root ParameterInit
};

struct PlannedFeature {
  const KeywordEntry* feature;
  const KeywordEntry* option;  // null: an option without a name
  LPCWSTR optionNamespace;     // the namespace the option is named in
  bool hasOption;              // false: a feature that only holds nested ones
  int parent;                  // index of the enclosing planned feature, -1 at the root
  std::vector<PlannedScoredProperty> scored;
};

struct PlannedParameter {
  const KeywordEntry* name;
  XsdType type;
  std::u16string value;
  size_t position;  // written after this many planned features
};

struct TicketPlan {
  std::vector<PlannedFeature> features;
  std::vector<PlannedParameter> parameters;

  // Adds a feature whose option is row `index` of `options`; gives its index.
  int Add(const KeywordEntry* feature, const KeywordRun& options, size_t index, int parent = -1);
  // The same with the option's keyword in another namespace than its row's
  // (a null row: an option without a name).
  int AddNamed(const KeywordEntry* feature, const KeywordEntry* option, LPCWSTR optionNamespace, int parent = -1);
  int AddOffOn(const KeywordEntry* feature, bool on, int parent = -1);
  int AddWithoutOption(const KeywordEntry* feature, int parent = -1);
  void AddParameter(const KeywordEntry* name, INT32 value);
  void AddParameter(const KeywordEntry* name, const std::u16string& value);
  // The first planned feature of that name under `parent`, or null.
  const PlannedFeature* Find(const KeywordEntry* feature, int parent = -1) const;
  int IndexOf(const PlannedFeature* feature) const {
    return feature ? static_cast<int>(feature - features.data()) : -1;
  }
  const PlannedParameter* FindParameter(const KeywordEntry* name) const;
};

// The row of the feature, property or parameter of that name in that
// namespace; every name the converters use has one.
const KeywordEntry* FindVocabularyRow(LPCWSTR nameSpace, LPCWSTR keyword);
const KeywordEntry* Priv(LPCWSTR keyword);
const KeywordEntry* Psk(LPCWSTR keyword);
// The Off/On pair that follows a private Off/On feature's row.
KeywordRun OffOnRun(const KeywordEntry* feature);
// The `count` option rows that follow a feature's row.
KeywordRun OptionsAfter(const KeywordEntry* feature, size_t count);

std::u16string DecimalText(INT32 value);

// Objects that check themselves and can say why they failed: settings objects, patterns,
// mail messages and transport settings, work items that keep an error text, validators of
// typed values. Declared here so that every library can implement them.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>

// An object that can say why it is not valid.
class IHasErrorMessage : public virtual IInterface
{
public:
  virtual QString ErrorMessage() = 0;
};

// An object that can check itself.
class IValidate : public virtual IHasErrorMessage
{
public:
  virtual bool IsValid() = 0;
};

// Objects that can deactivate or repair what is not valid in them (pattern lists, column sets).
class ISanitize : public virtual IInterface
{
public:
  virtual void Sanitize() = 0;
};

// A validator of one value: SetValue, then IsValid (and ErrorMessage when it is not).
template <class T>
class IValueValidator : public virtual IValidate
{
public:
  virtual void SetValue(const T& pValue) = 0;
  virtual T GetValue() = 0;
};

// The persistence interfaces a host uses to initialise a control from a page: the property bag
// the host fills from an <object>'s <param> elements and size, and the control's side that reads
// the properties it knows from it. Only the members this system calls are declared, with the
// Windows IIDs and names.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace plat {

inline constexpr IID IID_IPersist = GuidLiteral("{0000010C-0000-0000-C000-000000000046}");
inline constexpr IID IID_IPropertyBag = GuidLiteral("{55272A00-42CB-11CE-8135-00AA004BB851}");
inline constexpr IID IID_IErrorLog = GuidLiteral("{3127CA40-446E-11CE-8135-00AA004BB851}");
inline constexpr IID IID_IPersistPropertyBag =
    GuidLiteral("{37D84F60-42CB-11CE-8135-00AA004BB851}");

// Where a control reports a property it could not take; the host may pass NULL.
class IErrorLog : public IUnknown {
 public:
  virtual HRESULT AddError(LPCOLESTR property_name, EXCEPINFO* error) = 0;
};

class IPropertyBag : public IUnknown {
 public:
  // value->vt on entry is the type the caller wants (VT_EMPTY: the bag's own); on success *value
  // holds the property converted to it. E_INVALIDARG when the bag has no such property (value
  // untouched); a conversion failure's HRESULT when it cannot be converted (reported to log
  // when given). Names are compared without regard to case.
  virtual HRESULT Read(LPCOLESTR property_name, VARIANT* value, IErrorLog* log) = 0;
  virtual HRESULT Write(LPCOLESTR property_name, VARIANT* value) = 0;
};

class IPersist : public IUnknown {
 public:
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

class IPersistPropertyBag : public IPersist {
 public:
  // The control starts from its defaults; E_UNEXPECTED once it was initialised.
  virtual HRESULT InitNew() = 0;
  // Reads the properties the control knows from bag; a property the bag lacks or cannot convert
  // keeps its default. E_UNEXPECTED once initialised, E_POINTER for a NULL bag, else the first
  // failure of a property the control refused.
  virtual HRESULT Load(IPropertyBag* bag, IErrorLog* log) = 0;
  virtual HRESULT Save(IPropertyBag* bag, BOOL clear_dirty, BOOL save_all) = 0;
};

}  // namespace plat

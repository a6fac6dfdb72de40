// Command targets and message maps. Exports:
//   CCmdTarget, AFX_MSGMAP, AFX_MSGMAP_ENTRY, AfxSig, afx_msg
//   DECLARE_MESSAGE_MAP, BEGIN_MESSAGE_MAP, END_MESSAGE_MAP and the entries ON_COMMAND,
//   ON_CONTROL, ON_CONTROL_PTR, ON_BN_CLICKED, ON_CBN_SELCHANGE, ON_CBN_SELENDOK,
//   ON_CBN_EDITCHANGE, ON_LBN_DBLCLK, ON_LBN_SELCHANGE, ON_EN_CHANGE, ON_MESSAGE,
//   ON_WM_TIMER, ON_WM_CTLCOLOR, ON_WM_CREATE
//
// The map body between BEGIN_MESSAGE_MAP and END_MESSAGE_MAP is a code block run once, when
// the map is first used, so entries may be added in a loop; ON_CONTROL_PTR takes a member
// function pointer for that. Entries keep their message, notification code and id, so the
// number and kinds of a class's entries can be inspected.
#pragma once

#include <functional>
#include <vector>

#include "afxobj.h"
#include "afxres.h"

#define afx_msg

class CCmdTarget;

// What an entry's handler is called with.
enum class AfxSig {
  Command,   // void (): WM_COMMAND with a notification code and an id
  Message,   // LRESULT (WPARAM, LPARAM): any message by number
  Timer,     // void (UINT_PTR): WM_TIMER
  CtlColor,  // HBRUSH (CDC*, CWnd*, UINT): WM_CTLCOLOR
  Create,    // int (LPCREATESTRUCT): WM_CREATE
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND for commands and control notifications
  UINT nCode;     // notification code of a command (0 for menu and key commands)
  UINT nID;       // control or command id; 0 for window messages
  AfxSig nSig;
  // Calls the handler on the target (which is of the class whose map holds the entry).
  std::function<LRESULT(CCmdTarget* target, WPARAM wParam, LPARAM lParam)> pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for the root
  std::vector<AFX_MSGMAP_ENTRY> entries;
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  // Runs the handler of this object's map (and its bases' maps) for the command, TRUE when
  // there was one. Derived classes route further (view, document, frame, application).
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra = nullptr, void* pHandlerInfo = nullptr);

 protected:
  // The first entry for a window message (not a command) in this object's maps, or null.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message) const;
};

namespace afx {

// Adds entries to the map being built; used through the ON_ macros.
template <class ThisClass>
class MessageMapBuilder {
 public:
  explicit MessageMapBuilder(AFX_MSGMAP& map) : map_(map) {}

  template <class C>
  void Command(UINT code, UINT id, void (C::*handler)()) {
    map_.entries.push_back({WM_COMMAND, code, id, AfxSig::Command,
                            [handler](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {
                              (static_cast<ThisClass*>(target)->*handler)();
                              return 0;
                            }});
  }
  template <class C>
  void Message(UINT message, LRESULT (C::*handler)(WPARAM, LPARAM)) {
    map_.entries.push_back({message, 0, 0, AfxSig::Message,
                            [handler](CCmdTarget* target, WPARAM w, LPARAM l) -> LRESULT {
                              return (static_cast<ThisClass*>(target)->*handler)(w, l);
                            }});
  }
  template <class C>
  void Timer(void (C::*handler)(UINT_PTR)) {
    map_.entries.push_back(
        {WM_TIMER, 0, 0, AfxSig::Timer, [handler](CCmdTarget* target, WPARAM w, LPARAM) -> LRESULT {
           (static_cast<ThisClass*>(target)->*handler)(w);
           return 0;
         }});
  }
  template <class C, class DC, class Wnd, class Brush>
  void CtlColor(Brush (C::*handler)(DC*, Wnd*, UINT)) {
    map_.entries.push_back(
        {WM_CTLCOLOR, 0, 0, AfxSig::CtlColor,
         [handler](CCmdTarget* target, WPARAM w, LPARAM l) -> LRESULT {
           const auto* request = reinterpret_cast<const std::pair<Wnd*, UINT>*>(l);
           return reinterpret_cast<LRESULT>((static_cast<ThisClass*>(target)->*handler)(
               reinterpret_cast<DC*>(w), request->first, request->second));
         }});
  }
  template <class C, class CreateStruct>
  void Create(int (C::*handler)(CreateStruct*)) {
    map_.entries.push_back({WM_CREATE, 0, 0, AfxSig::Create,
                            [handler](CCmdTarget* target, WPARAM, LPARAM l) -> LRESULT {
                              return (static_cast<ThisClass*>(target)->*handler)(
                                  reinterpret_cast<CreateStruct*>(l));
                            }});
  }

 private:
  AFX_MSGMAP& map_;
};

}  // namespace afx

#define DECLARE_MESSAGE_MAP()                       \
 public:                                            \
  static const AFX_MSGMAP* GetThisMessageMap();     \
  const AFX_MSGMAP* GetMessageMap() const override; \
                                                    \
 protected:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)        \
  const AFX_MSGMAP* theClass::GetMessageMap() const { \
    return GetThisMessageMap();                       \
  }                                                   \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {   \
    using ThisClass = theClass;                       \
    using TheBaseClass = baseClass;                   \
    static const AFX_MSGMAP messageMap = [] {                                           \
      AFX_MSGMAP afxMap{&TheBaseClass::GetThisMessageMap, {}};                          \
      afx::MessageMapBuilder<ThisClass> afxEntries(afxMap);
#define END_MESSAGE_MAP() \
  return afxMap;          \
  }                       \
  ();                     \
  return &messageMap;     \
  }

#define ON_CONTROL_PTR(wNotifyCode, id, pmf) afxEntries.Command((wNotifyCode), (id), (pmf));
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  ON_CONTROL_PTR(wNotifyCode, id, &ThisClass::memberFxn)
#define ON_COMMAND(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_MESSAGE(message, memberFxn) afxEntries.Message((message), &ThisClass::memberFxn);
#define ON_WM_TIMER() afxEntries.Timer(&ThisClass::OnTimer);
#define ON_WM_CTLCOLOR() afxEntries.CtlColor(&ThisClass::OnCtlColor);
#define ON_WM_CREATE() afxEntries.Create(&ThisClass::OnCreate);

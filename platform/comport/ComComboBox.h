// TComComboBox: a drop-down list of the serial ports that the system registers
// (HARDWARE\DEVICEMAP\SERIALCOMM), sorted as text, showing the current port of its TComPort.
// Choosing an entry does not change the port.
#pragma once

#include "ComPort.h"
#include "StdCtrls.h"

// Which setting of the bound port the list shows.
enum TComProperty { cpNone, cpPort };

class TComComboBox : public TComboBox {
 public:
  // Lists the ports. Throws EComPort "Registry error (win error code: %d)" when the list
  // cannot be read (the key is missing when the machine has no serial port). GUI thread.
  explicit TComComboBox(TComponent* owner);

  TComPort* ComPort() const { return comPort_; }
  void SetComPort(TComPort* port);
  TComProperty ComProperty() const { return comProperty_; }
  void SetComProperty(TComProperty property);

 private:
  // Selects the entry equal to the shown setting; none when it is not listed.
  void ShowCurrentSetting();

  TComPort* comPort_ = nullptr;
  TComProperty comProperty_ = cpNone;
};

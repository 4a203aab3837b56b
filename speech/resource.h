// Resource numbers of the speech service.
#pragma once

#define IDD_GENERAL 100
#define IDD_TRAINING 101

#define IDC_THRESHOLD 1001
#define IDC_ENABLED 1002
#define IDC_AWAKE 1003
#define IDC_PHRASES 1004
#define IDC_TRAINING_TEXT 1005
#define IDC_LAST_HEARD 1006
#define IDC_MICROPHONE 1007
#define IDC_MODEL 1008
#define IDC_UNHEARD 1009
#define IDC_HISTORY 1010
#define IDC_DEVICE 1011
#define IDC_SOUNDED 1012

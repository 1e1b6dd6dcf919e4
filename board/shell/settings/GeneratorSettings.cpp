/*
 * Gives the footprint generators' parameters, kept as plain program-wide variables, their start
 * values in one function. Static storage makes them all 0 before that, so InitGeneratorSettings
 * has to run before anything reads them.
 */
#include "board/shell/settings/GeneratorSettings.h"

int16_t gHoleSize;
int16_t gPadSize;
int16_t gIcPinsPerSide;
int16_t gIcRowSpacing;
int16_t gIcPadWidth;
int16_t gIcPadSpace;
int16_t gSoicPinsPerSide;
int16_t gSoicRowSpacing;
int16_t gSoicPadWidth;
int16_t gSoicPadSpace;
int16_t gSoicPadLength;
int16_t gConnectorPins;
int16_t gToLeadCount;
int16_t gToRadius;
uint8_t gToCustom;
uint8_t gToEqualStep;
int16_t gChipCarrierStyle;
int16_t gEuroStyle;
int16_t gSmtPadWidth;
int16_t gSmtPadLength;
int16_t gSmtPadSpace;
int16_t gPadPairSpace;
int16_t gObstacleKind;
uint8_t gConnectorMirrored;

void InitGeneratorSettings() {
  gHoleSize = 35;
  gPadSize = 70;
  gIcPinsPerSide = 7;
  gIcRowSpacing = 300;
  gIcPadWidth = 50;
  gIcPadSpace = 100;
  gSoicPinsPerSide = 3;
  gSoicRowSpacing = 200;
  gSoicPadWidth = 37;
  gSoicPadSpace = 50;
  // With 0 here the pad length follows the ICs pad width: twice gIcPadWidth, so 2 * 50 = 100 at
  // these start values.
  gSoicPadLength = 0;
  gConnectorPins = 9;
  gToLeadCount = 3;
  gToRadius = 150;
  gToCustom = 0;
  gToEqualStep = 0;
  gChipCarrierStyle = 1;
  gEuroStyle = 3;
  gSmtPadWidth = 40;
  gSmtPadLength = 90;
  gSmtPadSpace = 60;
  gPadPairSpace = 600;
  gObstacleKind = 0;
  gConnectorMirrored = 0;
}

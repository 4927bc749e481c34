Machine Specification                        : PUNCH1
Machine Type Code                            : 10
Turret Stations                              : 30
Direction Option                             : 1
X Axis Travel                                : 2500
Y Axis Travel                                : 1250
Maximum Sheet Thickness                      : 6.35
Minimum Sheet Thickness                      : 0.5
Maximum Nibble Increment                     : 25
X Axis Minimum                               : -20
X Axis Maximum                               : 2520
Hit Rate (Hits / Min)                        : 360
Y Axis Maximum                               : 1270
Auto Reposition (Yes / No)                   : Yes
Reposition Stroke                            : 1000
Reposition Y Minimum                         : 50
Reposition Y Maximum                         : 1200
Table Height                                 : 900
Reposition X Margin                          : 30
Ram Force (kN)                               : 300
Number Of Clamps                             : 2
Clamp Width                                  : 80
Minimum Clamp Gap                            : 200
Clamp 1 Minimum Position                     : 100
Clamp 1 Maximum Position                     : 1150
Clamp 2 Minimum Position                     : 650
Clamp 2 Maximum Position                     : 2350
******

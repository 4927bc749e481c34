Machine Specification                        : COMBI1
Machine Type Code                            : 15
Turret Stations                              : 20
Direction Option                             : 1
X Axis Travel                                : 3050
Y Axis Travel                                : 1525
Maximum Sheet Thickness                      : 6.35
Minimum Sheet Thickness                      : 0.5
Maximum Nibble Increment                     : 25
X Axis Minimum                               : -20
X Axis Maximum                               : 3070
Hit Rate (Hits / Min)                        : 360
Y Axis Maximum                               : 1545
Auto Reposition (Yes / No)                   : Yes
Reposition Stroke                            : 1000
Reposition Y Minimum                         : 50
Reposition Y Maximum                         : 1475
Table Height                                 : 900
Reposition X Margin                          : 30
Ram Force (kN)                               : 300
Number Of Clamps                             : 3
Clamp Width                                  : 80
Minimum Clamp Gap                            : 200
Clamp 1 Minimum Position                     : 80
Clamp 1 Maximum Position                     : 900
Clamp 2 Minimum Position                     : 700
Clamp 2 Maximum Position                     : 1700
Clamp 3 Minimum Position                     : 1400
Clamp 3 Maximum Position                     : 2950
******

-- monsters placed on field maps
local dt_monster = {}
LC={"id","name","level","Prefab"}
L1={1010101,"灰狼",3,"Monster/wolf_grey"},
L1={1010102,"棕熊",5,"Monster/bear_brown"},
L1={1010103,"山贼",6,"Monster/bandit"},
L1={1020101,"毒蛇",12,"Monster/snake"},
L1={1020102,"蝎王",15,"Monster/scorpion_king"},
return dt_monster

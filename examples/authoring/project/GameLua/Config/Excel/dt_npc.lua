-- NPCs placed on field maps
LC={"id","name","Prefab"}
L1={1010001,"村长","Npc/chief"},
L1={1010002,"铁匠","Npc/smith"},
L1={1020001,"商人","Npc/merchant"},

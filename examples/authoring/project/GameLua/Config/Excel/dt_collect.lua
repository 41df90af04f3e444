-- collectibles
LC={"id","name","Prefab"}
L1={1010501,"草药","Collect/herb"},
L1={1020501,"铁矿","Collect/iron_ore"},

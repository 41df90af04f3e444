LC="id"
L1=1
L1={1,,}
L1={} while true do end x={}

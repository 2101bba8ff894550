# Writes a placeholder for an outside component the installer only copies and deletes.
# -DOUTPUT=<file> -DNAME=<Windows name>
file(WRITE ${OUTPUT} "${NAME}: placeholder of an outside component. The installer copies and deletes it; nothing of the suite reads it.\n")

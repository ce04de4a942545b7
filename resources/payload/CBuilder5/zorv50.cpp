placeholder of payload resource 221

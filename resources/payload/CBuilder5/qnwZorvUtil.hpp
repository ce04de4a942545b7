placeholder of payload resource 243

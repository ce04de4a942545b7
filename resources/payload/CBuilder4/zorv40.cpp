placeholder of payload resource 191

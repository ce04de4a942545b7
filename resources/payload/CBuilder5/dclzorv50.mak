placeholder of payload resource 227

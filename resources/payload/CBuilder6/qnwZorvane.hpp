placeholder of payload resource 594
